// remote.cpp — reading the server's listing and naming its paths.
#include "files/remote.h"


#include <cstring>

#include "config/global.h"
#include "files/listing.h"
#include "files/match.h"
#include "files/paths.h"
#include "link/primitives.h"
#include "protocol/strings.h"
#include "protocol/words.h"

namespace mirvo {

std::string contents_template(const std::string& path) {
  std::string out = path + "/*";
  if (is_drive_form(out.c_str())) out.insert(0, "./");
  return out;
}

bool remote_list(const std::string& template_, std::vector<RemoteEntry>* entries, int* lines) {
  entries->clear();
  if (lines != nullptr) *lines = 0;
  std::vector<char> text(MAX_COUNTED_STRING);
  write_word(M_DIR);
  send_string(template_.c_str());
  receive_string_or_exit(text.data(), text.size());
  const char* p = text.data();
  while (std::strlen(p) >= static_cast<size_t>(LISTING_LINE) && p[LISTING_LINE - 1] == '\n') {
    std::string name(p, static_cast<size_t>(real_delka_jmena(p, 0)));
    if (lines != nullptr) ++*lines;
    if (!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos)
      entries->push_back({name, is_dir_line(p), std::string(p + SIZE_OFFSET, SIZE_FIELD), std::string(p + DATE_OFFSET, STAMP)});
    p += LISTING_LINE;
  }
  return std::strstr(p, " files, ") != nullptr;  // the totals line
}

bool remote_is_dir(const char* path) {
  std::vector<RemoteEntry> entries;
  if (!remote_list(exact_template(path), &entries)) return false;
  const char* slash = std::strrchr(path, '/');
  std::string name = slash ? slash + 1 : path;
  for (const RemoteEntry& e : entries)
    if (e.directory && same_name(e.name, name))
      return true;
  return false;
}

std::string exact_template(const std::string& path) {
  size_t last = path.rfind('/');
  size_t from = last == std::string::npos ? 0 : last + 1;
  std::string out = path.substr(0, from);
  // Only the last component is matched as a pattern, so the directory part is copied unchanged:
  // "a[1]/b*c" becomes "a[1]/b\*c".
  for (size_t i = from; i < path.size(); ++i) {
    char c = path[i];
    if (c == '*' || c == '?' || c == '[' || c == '\\') out += '\\';
    out += c;
  }
  // Keeps basename from turning the escaping backslashes of a drive-form path into slashes.
  if (is_drive_form(out.c_str())) out.insert(0, "./");
  return out;
}

}  // namespace mirvo
