// cfg_fixture.h — what the configuration tests share: a fresh temporary
// folder per test, whole-file helpers and the file a rewrite makes from the
// default settings.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config/global.h"

namespace mirvo::test {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// The directive lines of "[MIRVO]" as the defaults write them.
inline const std::vector<std::string> DEFAULT_DIRECTIVES = {
    "Port = 378",          "TWINBOX = No",       "PortType = 1",        "CableType = 1",
    "FastRoutines = Yes",  "ProcessSubDir = Yes", "CaseSensitive = Yes", "Overwritting = No",
    "KeepTimeStamp = Yes", "HashMark = Yes",     "QuitAfterDrop = Yes", "CRC = No",
    "BlockSize = 50",      "DirectoryLines = 200", "FileBuffers = 1",   "Timeout = 10",
    "DirSort = N",         "Autoexec = ",        "Shell = Yes",
};

// The default directive lines, each ended by LF, without those of `names`
// (they are the ones a test expects elsewhere).
inline std::string defaults_without(std::initializer_list<std::string> names = {}) {
  std::string text;
  for (const std::string& line : DEFAULT_DIRECTIVES) {
    bool skip = false;
    for (const std::string& name : names) skip = skip || line.rfind(name + " = ", 0) == 0;
    if (!skip) text += line + "\n";
  }
  return text;
}

inline const std::string DEFAULT_FILE = "[MIRVO]\n" + defaults_without();

// Names of the entries of `dir`, sorted.
inline std::vector<std::string> folder_entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test works in a fresh temporary folder, which is also the current
// one; the user's home is its folder "home", so that no search reaches the
// configuration of the person running the tests. The settings start from
// their defaults, also when every test runs in one process.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    char templ[] = "/tmp/mirvo-cfg-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    setenv("HOME", (dir + "/home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    if (chdir("/") != 0) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }

  std::string dir;
};

}  // namespace mirvo::test
