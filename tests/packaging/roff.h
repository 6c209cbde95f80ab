// roff.h — reading the hand-written manual pages in tests: running a shell
// command for its output, the pages of the source tree, and the tags of a
// page's tagged paragraphs as plain text.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/process.h"

namespace mirvo::testing {

struct Shell {
  int status = -1;
  std::string out;  // standard output and error together
};

// Runs `command` through the shell; returns its exit status and output.
inline Shell shell(const std::string& command) {
  Shell r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// `text` quoted for the shell as one word.
inline std::string shell_word(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string man_dir() { return std::string(MIRVO_SOURCE_DIR) + "/man"; }

// The file names of the pages under man/ ("mirvo.1", ...), sorted.
inline std::set<std::string> page_names() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(man_dir())) {
    std::string name = e.path().filename().string();
    if (name.size() > 2 && name[name.size() - 2] == '.' && name.back() >= '1' && name.back() <= '8')
      names.insert(name);
  }
  return names;
}

// The programs the build makes: one per src/**/<name>_main.cpp.
inline std::set<std::string> program_names() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(MIRVO_SOURCE_DIR) + "/src")) {
    std::string file = e.path().filename().string();
    const std::string tail = "_main.cpp";
    if (file.size() > tail.size() && file.compare(file.size() - tail.size(), tail.size(), tail) == 0)
      names.insert(file.substr(0, file.size() - tail.size()));
  }
  return names;
}

// The arguments of a request line after its macro name, quotes removed.
inline std::vector<std::string> request_args(const std::string& rest) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == ' ') ++i;
    if (i >= rest.size()) break;
    std::string arg;
    if (rest[i] == '"') {
      for (++i; i < rest.size() && rest[i] != '"'; ++i) arg += rest[i];
      ++i;
    } else {
      for (; i < rest.size() && rest[i] != ' '; ++i) arg += rest[i];
    }
    args.push_back(arg);
  }
  return args;
}

// A line of roff as the reader sees its text: font macros applied (the
// alternating ones join their arguments), font changes dropped and the
// escapes the pages use replaced.
inline std::string plain_text(const std::string& line) {
  std::string text = line;
  if (!text.empty() && text[0] == '.') {
    size_t space = text.find(' ');
    std::string macro = text.substr(1, space == std::string::npos ? std::string::npos : space - 1);
    std::vector<std::string> args =
        request_args(space == std::string::npos ? "" : text.substr(space + 1));
    const bool alternating = macro.size() == 2;
    text.clear();
    for (size_t i = 0; i < args.size(); ++i) text += (i && !alternating ? " " : "") + args[i];
  }
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    char e = text[++i];
    if (e == 'f') {
      ++i;  // one-letter font name
    } else if (e == '(') {
      std::string name = text.substr(i + 1, 2);
      i += 2;
      out += name == "dq" ? "\"" : name == "em" ? "-" : "";
    } else if (e == '-' || e == ' ' || e == 'e') {
      out += e == 'e' ? '\\' : e;
    }  // \& \| and the rest print nothing here
  }
  return out;
}

// The tags (the line after each .TP) of the part of page `source` under
// the .SH heading whose text contains `heading`, up to the next .SH.
inline std::vector<std::string> tags_under(const std::string& source, const std::string& heading) {
  std::istringstream in(source);
  std::string line;
  std::vector<std::string> tags;
  bool inside = false, tag_next = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH", 0) == 0) {
      inside = plain_text(line).find(heading) != std::string::npos;
      continue;
    }
    if (!inside) continue;
    if (tag_next) tags.push_back(plain_text(line));
    tag_next = line.rfind(".TP", 0) == 0;
  }
  return tags;
}

}  // namespace mirvo::testing
