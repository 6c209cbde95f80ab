// floors.h — reads the floors of a source tree (src/floors.txt) and every
// #include "..." under it, and names each break of the plan: a folder on no
// floor, an include that points up a floor, beside its own folder or into a
// folder on no floor, and files that include each other, two or more in a
// ring (a header and its .cpp count as one file here).
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace mirvo::testing {

// One #include "..." of a file: the including file relative to the tree,
// its line number, and the included path as written.
struct Include {
  std::string file;
  int line;
  std::string target;
};

// The floors of `floors_file`, lowest first: each line that is neither
// empty nor a comment ('#') names the folders of one floor.
inline std::vector<std::vector<std::string>> read_floors(const std::filesystem::path& floors_file) {
  std::vector<std::vector<std::string>> floors;
  std::ifstream in(floors_file);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::vector<std::string> floor;
    for (std::string folder; words >> folder;) floor.push_back(folder);
    if (!floor.empty()) floors.push_back(floor);
  }
  return floors;
}

// Every #include "..." of the .h and .cpp files below `root`, in path order.
// An include without a folder is taken as written in the file's own folder,
// as the compiler finds it.
inline std::vector<Include> read_includes(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<Include> includes;
  for (const auto& path : files) {
    std::string file = std::filesystem::relative(path, root).generic_string();
    std::string folder = file.find('/') == std::string::npos ? "" : file.substr(0, file.find('/') + 1);
    std::ifstream in(path);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      size_t at = text.find_first_not_of(" \t");
      if (at == std::string::npos || text[at] != '#') continue;
      at = text.find_first_not_of(" \t", at + 1);
      if (at == std::string::npos || text.compare(at, 7, "include") != 0) continue;
      size_t open = text.find('"', at + 7);
      size_t close = open == std::string::npos ? open : text.find('"', open + 1);
      if (close == std::string::npos) continue;  // <...>: the system's
      std::string target = text.substr(open + 1, close - open - 1);
      if (target.find('/') == std::string::npos) target = folder + target;
      includes.push_back({file, line, target});
    }
  }
  return includes;
}

// The folders directly below `root` that no floor names, and the folders
// the floors name that are not there, each as "src/NAME/ ...".
inline std::vector<std::string> folder_faults(const std::vector<std::vector<std::string>>& floors,
                                              const std::filesystem::path& root) {
  std::set<std::string> named, present;
  for (const auto& floor : floors) named.insert(floor.begin(), floor.end());
  for (const auto& entry : std::filesystem::directory_iterator(root))
    if (entry.is_directory()) present.insert(entry.path().filename().string());
  std::vector<std::string> faults;
  for (const std::string& folder : present)
    if (!named.count(folder)) faults.push_back("src/" + folder + "/ is on no floor");
  for (const std::string& folder : named)
    if (!present.count(folder)) faults.push_back("src/" + folder + "/ is on a floor but not there");
  return faults;
}

// The folder part of a path relative to the tree ("" for none).
inline std::string folder_of(const std::string& path) {
  size_t slash = path.find('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The file a header or source stands for: its path without the extension.
inline std::string unit_of(const std::string& path) {
  size_t dot = path.rfind('.');
  return dot == std::string::npos || dot < path.rfind('/') + 1 ? path : path.substr(0, dot);
}

// "src/file:line: #include \"target\"", as a reader looks it up from the
// top of the project.
inline std::string where(const Include& include) {
  return "src/" + include.file + ":" + std::to_string(include.line) + ": #include \"" + include.target + "\"";
}

// The pairs of files among `includes` that include each other, as "a/x b/y"
// (the units in path order), each with the first include either way.
inline std::map<std::string, std::pair<Include, Include>> mutual_includes(const std::vector<Include>& includes) {
  std::map<std::pair<std::string, std::string>, Include> uses;  // unit pair -> first include
  for (const Include& inc : includes) {
    std::string a = unit_of(inc.file), b = unit_of(inc.target);
    if (a != b) uses.emplace(std::make_pair(a, b), inc);
  }
  std::map<std::string, std::pair<Include, Include>> pairs;
  for (const auto& [pair, inc] : uses) {
    auto back = uses.find({pair.second, pair.first});
    if (pair.first < pair.second && back != uses.end())
      pairs.emplace(pair.first + " " + pair.second, std::make_pair(inc, back->second));
  }
  return pairs;
}

// The rings of three or more files among `includes` in which each includes
// the next and the last the first, each found once from its first file in
// path order by the shortest way round (two files that include each other
// are mutual_includes'): each ring as the includes that close it.
inline std::vector<std::vector<Include>> include_rings(const std::vector<Include>& includes) {
  std::map<std::string, std::map<std::string, Include>> uses;  // unit -> used unit -> first include
  for (const Include& inc : includes) {
    std::string a = unit_of(inc.file), b = unit_of(inc.target);
    if (a != b) uses[a].emplace(b, inc);
  }
  std::vector<std::vector<Include>> rings;
  for (const auto& [start, used] : uses) {
    // Breadth first through files after `start` only, so that a ring is
    // found from its first file alone.
    std::map<std::string, std::string> came_from;
    std::vector<std::string> queue = {start};
    std::string last;
    for (size_t i = 0; i < queue.size() && last.empty(); ++i) {
      auto out = uses.find(queue[i]);
      if (out == uses.end()) continue;
      for (const auto& [next, inc] : out->second) {
        if (next == start && queue[i] != start) {
          last = queue[i];
          break;
        }
        if (next > start && !came_from.count(next)) {
          came_from[next] = queue[i];
          queue.push_back(next);
        }
      }
    }
    if (last.empty()) continue;
    std::vector<Include> ring = {uses[last].at(start)};
    for (std::string unit = last; unit != start; unit = came_from[unit])
      ring.insert(ring.begin(), uses[came_from[unit]].at(unit));
    if (ring.size() >= 3) rings.push_back(ring);
  }
  return rings;
}

// Every break of the floor plan among `includes`, one line each naming the
// file and the include: an include into a folder on no floor or above or
// beside its own, each pair of files that include each other, and each ring
// of files that do.
inline std::vector<std::string> floor_faults(const std::vector<std::vector<std::string>>& floors,
                                             const std::vector<Include>& includes) {
  std::map<std::string, size_t> level;
  for (size_t i = 0; i < floors.size(); ++i)
    for (const std::string& folder : floors[i]) level[folder] = i;
  std::vector<std::string> faults;
  for (const Include& inc : includes) {
    std::string from = folder_of(inc.file), to = folder_of(inc.target);
    if (level.count(from) && to != from) {  // a folder on no floor is folder_faults' to name
      if (!level.count(to))
        faults.push_back(where(inc) + ": " + to + "/ is on no floor");
      else if (level[to] > level[from])
        faults.push_back(where(inc) + ": points up, from " + from + "/ to " + to + "/");
      else if (level[to] == level[from])
        faults.push_back(where(inc) + ": points beside, " + from + "/ and " + to + "/ share a floor");
    }
  }
  for (const auto& [pair, both] : mutual_includes(includes))
    faults.push_back(where(both.first) + " and " + where(both.second) + ": include each other");
  for (const std::vector<Include>& ring : include_rings(includes)) {
    std::string text;
    for (const Include& inc : ring) text += (text.empty() ? "" : ", ") + where(inc);
    faults.push_back(text + ": include each other in a ring");
  }
  return faults;
}

}  // namespace mirvo::testing
