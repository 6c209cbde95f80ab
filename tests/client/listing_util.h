// listing_util.h — finding the lines of a directory listing in a client's
// output, and the order in which a scan meets a folder's names.
#pragma once

#include <dirent.h>

#include <string>
#include <vector>

namespace mirvo::testing {

// The 128-character listing line of `name` in `out` (a line starts at the
// beginning of the output, after a line end or after the ">>" prompt), or ""
// when there is none.
inline std::string listing_line(const std::string& out, const std::string& name) {
  std::string field = name + std::string(100 - name.size(), ' ');
  for (size_t at = out.find(field); at != std::string::npos; at = out.find(field, at + 1)) {
    bool line_start = at == 0 || out[at - 1] == '\n' || out[at - 1] == '>';
    if (line_start && at + 128 <= out.size()) return out.substr(at, 128);
  }
  return "";
}

inline bool is_dir_line(const std::string& line) { return line.size() == 128 && line[109] == '>'; }

// Position of `name`'s listing line in `out`, npos when absent; for order checks.
inline size_t listing_pos(const std::string& out, const std::string& name) {
  std::string line = listing_line(out, name);
  return line.empty() ? std::string::npos : out.find(line);
}

// The names of a folder in the order a scan meets them.
inline std::vector<std::string> scan_order(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (struct dirent* e = d ? readdir(d) : nullptr) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (d) closedir(d);
  return names;
}

}  // namespace mirvo::testing
