// location.cpp — where the configuration file is looked for: $MIRVODIR, the
// folder of the running program, the current folder, the user's
// configuration folder; and where a missing one is created.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "config/cfgfile.h"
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

// An absolute folder named by the environment variable `name`, or "".
std::string absolute_from(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : "";
}

}  // namespace

std::string user_config_path() {
  std::string base = absolute_from("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = absolute_from("HOME");
    if (home.empty()) {
      const passwd* user = getpwuid(getuid());
      if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') home = user->pw_dir;
    }
    if (home.empty()) return "";
    base = (ends_in_separator(home) ? home : home + "/") + ".config";
  }
  return (ends_in_separator(base) ? base : base + "/") + "mirvo/" + CONFIG_NAME;
}

int make_config_folder(const char* path) {
  if (path[0] == '\0') {
    errno = ENOENT;
    return -1;
  }
  // Each missing folder on the way, private: it holds this user's settings.
  std::string folder = path;
  for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
    if (mkdir(folder.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return -1;
  }
  return 0;
}

int file_exists(const char* path) {
  // Something other than a regular file is found but never opened here: a
  // FIFO would wait for a writer. The reader refuses it, naming it.
  struct stat st;
  if (stat(path, &st) != 0) return 0;
  if (!S_ISREG(st.st_mode)) return 1;
  std::FILE* f = open_config_file(path);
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
  if (file_exists(path)) return 1;

  // Last the user's own file, which is where a missing one belongs: a file
  // made in the current folder would show up in its listings, be sent by
  // "put *", and be missing from the next folder the user starts in.
  const std::string own = user_config_path();
  if (try_path(own, path)) return 1;
  if (own.size() >= static_cast<std::size_t>(PATH_BUF)) path[0] = '\0';
  return 0;
}

}  // namespace mirvo
