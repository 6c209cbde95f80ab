// cfgtext.cpp — line reading, header recognition and splitting of directive
// lines, plus the two small text helpers trim and strip_comment.
#include "config/cfgtext.h"

#include <cstring>

namespace mirvo {

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

char* trim(char* text) {
  if (text == nullptr) return nullptr;
  char* start = text;
  while (is_blank(*start)) ++start;
  std::size_t len = std::strlen(start);
  while (len > 0 && is_blank(start[len - 1])) --len;
  std::memmove(text, start, len);
  text[len] = '\0';
  return text;
}

char* strip_comment(char* text) {
  if (text != nullptr) text[std::strcspn(text, "#;")] = '\0';
  return text;
}

bool read_cfg_line(std::FILE* in, std::string& line, std::string* end) {
  line.clear();
  std::string found;
  int c;
  while ((c = std::getc(in)) != EOF) {
    if (c == '\n') {
      found = "\n";
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  if (c == EOF && line.empty()) return false;
  // A carriage return before the line feed is the line end's first half.
  // Without a line feed, every carriage return at the very end belongs to
  // the line end that was cut off: were one left in the text, rewriting the
  // line with a line feed would join the two into a CR LF, and the file
  // would read back with other line ends than it was written with.
  if (found.empty()) {
    while (!line.empty() && line.back() == '\r') {
      line.pop_back();
      found.push_back('\r');
    }
  } else if (!line.empty() && line.back() == '\r') {
    line.pop_back();
    found = "\r\n";
  }
  if (end != nullptr) *end = found;
  return true;
}

std::size_t skip_blanks(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  return i;
}

bool is_valid_section(const char* section) {
  return section != nullptr && section[0] != '\0' && section[0] != ' ' && section[0] != '\t' && std::strpbrk(section, "\r\n") == nullptr;
}

bool is_section_header(const std::string& line, const char* section) {
  return line.compare(skip_blanks(line), std::strlen(section), section) == 0;
}

void split_directive(char* text, char** name, char** value) {
  *value = nullptr;
  char* eq = std::strchr(text, '=');
  if (eq != nullptr) {
    *eq = '\0';
    char* rest = eq + 1;
    if (*rest != '\0') {
      rest[std::strcspn(rest, "=\r")] = '\0';
      *value = trim(rest);
    }
  }
  *name = trim(text);
}

void copy_cfg_line(std::FILE* out, const std::string& line, const std::string& end, const char* eol) {
  std::size_t start = skip_blanks(line);
  std::fwrite(line.data() + start, 1, line.size() - start, out);
  std::fputs(end == "\n" || end == "\r\n" ? end.c_str() : eol, out);
}

}  // namespace mirvo
