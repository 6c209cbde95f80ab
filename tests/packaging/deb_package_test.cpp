// The Debian package: built with cpack from the build folder into a scratch
// folder, described by dpkg-deb, unpacked with dpkg-deb -x, and its
// programs run from the unpacked tree over a virtual cable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

#include "client/entry.h"
#include "roff.h"

namespace mirvo::testing {
namespace {

// The newest modification time among the files the package is made of.
std::filesystem::file_time_type newest_input() {
  std::vector<std::string> inputs = {std::string(MIRVO_BUILD_DIR) + "/CPackConfig.cmake",
                                     std::string(MIRVO_SOURCE_DIR) + "/packaging/copyright"};
  for (const std::string& program : program_names()) inputs.push_back(std::string(MIRVO_BUILD_DIR) + "/" + program);
  for (const std::string& page : page_names()) inputs.push_back(man_dir() + "/" + page);
  auto newest = std::filesystem::file_time_type::min();
  for (const std::string& f : inputs) newest = std::max(newest, std::filesystem::last_write_time(f));
  return newest;
}

// The package is built and unpacked once into the build folder and shared
// by the tests (each runs in a process of its own, two at a time), and
// built again only when something it is made of changed.
class DebPackage : public ::testing::Test {
 protected:
  // Builds under an exclusive lock, then holds a shared one until the
  // end of the test, so that no other test rebuilds meanwhile.
  void SetUp() override {
    lock_ = open((dir() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock_, 0);
    flock(lock_, LOCK_EX);
    build_if_stale();
    flock(lock_, LOCK_SH);
  }

  void TearDown() override {
    if (lock_ >= 0) close(lock_);
  }

  void build_if_stale() {
    Shell found = shell("ls " + shell_word(dir()) + "/pkg/*.deb");
    if (found.status == 0) {
      deb_ = found.out.substr(0, found.out.find('\n'));
      if (std::filesystem::last_write_time(deb_) > newest_input() && path_exists(root() + "/usr/bin")) return;
    }
    std::filesystem::remove_all(dir());
    Shell built = shell("cpack --config " + shell_word(std::string(MIRVO_BUILD_DIR) + "/CPackConfig.cmake") +
                        " -G DEB -B " + shell_word(dir() + "/pkg"));
    ASSERT_EQ(built.status, 0) << built.out;
    found = shell("ls " + shell_word(dir()) + "/pkg/*.deb");
    ASSERT_EQ(found.status, 0) << found.out;
    deb_ = found.out.substr(0, found.out.find('\n'));
    Shell unpacked = shell("dpkg-deb -x " + shell_word(deb_) + " " + shell_word(root()));
    ASSERT_EQ(unpacked.status, 0) << unpacked.out;
  }

  static std::string dir() { return std::string(MIRVO_BUILD_DIR) + "/deb-test"; }
  static std::string root() { return dir() + "/root"; }
  static std::string bin(const std::string& program) { return root() + "/usr/bin/" + program; }

  // The control fields, by name (a continued field keeps its lines).
  std::map<std::string, std::string> fields() const {
    std::map<std::string, std::string> f;
    std::istringstream in(shell("dpkg-deb -f " + shell_word(deb_)).out);
    std::string line, name;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == ' ') {
        f[name] += "\n" + line;
      } else if (size_t colon = line.find(':'); colon != std::string::npos) {
        name = line.substr(0, colon);
        f[name] = line.substr(colon + 1 + (line.size() > colon + 1 && line[colon + 1] == ' '));
      }
    }
    return f;
  }

  ScratchDir dir_;  // what a test runs and writes
  std::string deb_;
  int lock_ = -1;
};

// Every entry but the folders, as "mode owner path" with " -> target" for
// a link, from dpkg-deb's listing.
std::set<std::string> listed_files(const std::string& deb) {
  std::set<std::string> files;
  std::istringstream in(shell("dpkg-deb -c " + shell_word(deb)).out);
  std::string mode, owner, size, date, time, rest;
  while (in >> mode >> owner >> size >> date >> time && std::getline(in, rest)) {
    if (mode[0] != 'd') files.insert(mode + " " + owner + rest);
  }
  return files;
}

TEST_F(DebPackage, HoldsTheProgramsPagesAndCopyright) {
  std::set<std::string> expected;
  for (const std::string& program : program_names())
    expected.insert("-rwxr-xr-x root/root ./usr/bin/" + program);
  for (const std::string& page : page_names())
    expected.insert("-rw-r--r-- root/root ./usr/share/man/man" + page.substr(page.size() - 1) + "/" + page);
  expected.insert("lrwxrwxrwx root/root ./usr/share/man/man8/mirvoin.8 -> mirvoout.8");
  expected.insert("-rw-r--r-- root/root ./usr/share/doc/mirvo/copyright");
  EXPECT_EQ(listed_files(deb_), expected);

  EXPECT_EQ(read_file(root() + "/usr/share/doc/mirvo/copyright"),
            read_file(std::string(MIRVO_SOURCE_DIR) + "/packaging/copyright"));
  // The link leads to the page that names mirvoin.
  EXPECT_NE(read_file(root() + "/usr/share/man/man8/mirvoin.8").find("mirvoout, mirvoin"), std::string::npos);
}

// The package that provides the library `soname`, as dpkg knows it.
std::string package_of(const std::string& soname) {
  // Only this machine's own library folder: a 32-bit copy of the same
  // library may be installed too, from another package.
  std::string multiarch = shell("dpkg-architecture -qDEB_HOST_MULTIARCH").out;
  if (!multiarch.empty() && multiarch.back() == '\n') multiarch.pop_back();
  Shell r = shell("dpkg-query -S " + shell_word("*/" + multiarch + "/" + soname));
  if (r.status != 0) return "";
  std::string name = r.out.substr(0, r.out.find_first_of(":,"));
  return name;
}

TEST_F(DebPackage, ControlFieldsDescribeIt) {
  std::map<std::string, std::string> f = fields();
  EXPECT_EQ(f["Package"], "mirvo");
  EXPECT_NE(std::string(version_line).find("Version " + f["Version"] + " "), std::string::npos)
      << f["Version"] << " against " << version_line;
  std::string arch = shell("dpkg --print-architecture").out;
  EXPECT_EQ(f["Architecture"] + "\n", arch);
  EXPECT_TRUE(std::regex_match(f["Maintainer"], std::regex(".+ <.+@.+>"))) << f["Maintainer"];
  EXPECT_EQ(f["Section"], "utils");
  EXPECT_EQ(f["Priority"], "optional");
  EXPECT_GT(std::atoi(f["Installed-Size"].c_str()), 0);
  // A summary line, then a long description.
  EXPECT_NE(f["Description"].find("parallel"), std::string::npos);
  EXPECT_NE(f["Description"].find("\n mirvo copies files"), std::string::npos) << f["Description"];
  std::istringstream description(f["Description"]);
  for (std::string line; std::getline(description, line);) EXPECT_LT(line.size(), 80u) << line;

  // Every library a program needs comes from a package the field names.
  // "libc6 (>= 2.34), libgcc-s1 (>= 3.0) | other, ...": the package names.
  std::set<std::string> depends;
  std::istringstream items(f["Depends"]);
  std::string item;
  while (std::getline(items, item, ',')) {
    std::istringstream alternatives(item);
    std::string alternative;
    while (std::getline(alternatives, alternative, '|')) {
      std::istringstream words(alternative);
      std::string name;
      if (words >> name) depends.insert(name);
    }
  }
  std::set<std::string> needed;
  for (const std::string& program : program_names()) {
    std::istringstream in(shell("readelf -d " + shell_word(bin(program))).out);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, std::regex(R"(\(NEEDED\).*\[(.+)\])"))) needed.insert(m[1]);
  }
  ASSERT_FALSE(needed.empty());
  for (const std::string& soname : needed) {
    std::string package = package_of(soname);
    ASSERT_FALSE(package.empty()) << soname;
    EXPECT_TRUE(depends.count(package)) << soname << " of " << package << " not in: " << f["Depends"];
  }
}

TEST_F(DebPackage, UnpackedProgramsWorkOverAVirtualCable) {
  // The port tools: configure the cable end, then set its two states.
  const std::string tools = dir_ / "tools", cfg = tools + "/mirvo.cfg";
  mkdir(tools.c_str(), 0755);
  std::vector<std::pair<std::string, std::string>> env = {
      {"MIRVO_CABLE", tools + "/cable"}, {"MIRVO_TRACE", tools + "/trace"}, {"MIRVODIR", ""},
      {"MIRVO_CABLE_END", ""}};
  auto run = [&](const std::string& program, const std::string& keys) {
    write_file(tools + "/keys", keys);
    Process p = spawn({bin(program), cfg}, tools, env, tools + "/keys", tools + "/" + program + ".out");
    int status = wait_for(p, 20);
    EXPECT_EQ(status, 0) << program << ":\n" << p.output();
    return p.output();
  };
  run("mirvocfg", "y11y");
  EXPECT_NE(read_file(cfg).find("CableType = 1"), std::string::npos) << read_file(cfg);
  EXPECT_NE(run("mirvoin", "").find("set to input (safe) state"), std::string::npos);
  EXPECT_NE(run("mirvoout", "").find("set to output (standard) state"), std::string::npos);
  EXPECT_NE(read_file(tools + "/trace").find("out 37a 24"), std::string::npos);

  // mirvo as server and client: a dropped file arrives and both end.
  const std::string srv = dir_ / "srv", cli = dir_ / "cli", cfgdir = dir_ / "cfg";
  for (const std::string& d : {srv, cli, cfgdir}) mkdir(d.c_str(), 0755);
  write_file(cfgdir + "/mirvo.cfg", "[MIRVO]\nTimeout = 2\nShell = No\n");
  const std::string text = "sent by the unpacked client\n";
  write_file(cli + "/hello.txt", text);
  env = {{"MIRVO_CABLE", dir_ / "cable"}, {"MIRVODIR", cfgdir}, {"MIRVO_TRACE", ""}, {"MIRVO_CABLE_END", ""},
         {"LINES", ""}, {"COLUMNS", ""}};
  Process server = spawn({bin("mirvo"), "-s"}, srv, env, "", dir_ / "server.out");
  ASSERT_TRUE(wait_until([&] { return server.output().find("Connecting") != std::string::npos; }, 10))
      << server.output();
  Process client = spawn({bin("mirvo"), "hello.txt"}, cli, env, "", dir_ / "client.out");
  EXPECT_EQ(wait_for(client, 30), 0) << client.output();
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
  stop(server);
  EXPECT_EQ(read_file(srv + "/hello.txt"), text);
}

}  // namespace
}  // namespace mirvo::testing
