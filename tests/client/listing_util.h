// listing_util.h — finding the lines of a directory listing in a client's
// output.
#pragma once

#include <string>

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

}  // namespace mirvo::testing
