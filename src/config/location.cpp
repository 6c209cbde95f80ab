// location.cpp — where the configuration file is looked for: $MIRVODIR, the
// folder of the running program, the current folder.
#include <unistd.h>

#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "config/global.h"

namespace mirvo {

namespace {

bool ends_in_separator(const std::string& dir) {
  return !dir.empty() && (dir.back() == '/' || dir.back() == '\\');
}

// `dir`, a "/" unless it already ends in a separator, and the file name.
std::string in_folder(const std::string& dir) {
  return ends_in_separator(dir) ? dir + CONFIG_NAME : dir + "/" + CONFIG_NAME;
}

// Puts `candidate` into the PATH_BUF bytes of `path` and tests it. A path
// too long for the buffer counts as not found and leaves `path` as it was.
int try_path(const std::string& candidate, char* path) {
  if (candidate.size() >= static_cast<std::size_t>(PATH_BUF)) return 0;
  std::memcpy(path, candidate.c_str(), candidate.size() + 1);
  return file_exists(path);
}

}  // namespace

int file_exists(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return 0;
  std::fclose(f);
  return 1;
}

std::string running_program(const char* command_word) {
  char exe[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", exe, sizeof exe);
  if (length > 0 && static_cast<size_t>(length) < sizeof exe) return std::string(exe, static_cast<size_t>(length));
  return command_word != nullptr ? command_word : "";
}

int hledej_config(const char* program_path, char* path) {
  if (const char* dir = std::getenv("MIRVODIR")) {
    std::string candidate = in_folder(dir);
    if (try_path(candidate, path)) return 1;
    std::printf("MIRVODIR is set but '%s' is not found!\n\n", candidate.c_str());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }

  if (program_path != nullptr) {
    std::string prog = program_path;
    std::size_t cut = prog.rfind('/');
    if (cut == std::string::npos) cut = prog.rfind('\\');
    if (cut != std::string::npos && try_path(prog.substr(0, cut + 1) + CONFIG_NAME, path)) return 1;
  }

  // A current folder whose path does not fit is still named, relatively.
  char cwd[PATH_BUF];
  std::string candidate = CONFIG_NAME;
  if (getcwd(cwd, sizeof cwd) != nullptr && in_folder(cwd).size() < static_cast<std::size_t>(PATH_BUF)) {
    candidate = in_folder(cwd);
  }
  std::strcpy(path, candidate.c_str());
  return file_exists(path);
}

}  // namespace mirvo
