// The built Debian package (the .deb named by MIRVO_DEB; scripts/deb.sh
// builds it and runs this program), installed into a scratch root with
// dpkg -x: its files and their modes, its control fields and copyright,
// hardened programs, manual pages that man finds and shows, and the
// installed programs at work over a virtual cable.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>

#include "../packaging/roff.h"
#include "../support/bench.h"
#include "../support/turns.h"
#include "client/entry.h"

namespace mirvo::testing {
namespace {

// The package named by MIRVO_DEB, unpacked once for all the tests here.
struct Package {
  std::string deb;   // empty when MIRVO_DEB is not set
  std::string root;  // where dpkg -x put it
  std::string error;
};

const Package& package() {
  static Package p = [] {
    Package made;
    const char* deb = std::getenv("MIRVO_DEB");
    if (deb == nullptr || *deb == '\0') {
      made.error = "MIRVO_DEB names no package (scripts/deb.sh builds one and runs this program)";
      return made;
    }
    made.deb = deb;
    made.root = scratch_folder() + "/root";
    Shell r = shell("dpkg -x " + shell_word(made.deb) + " " + shell_word(made.root));
    if (r.status != 0) made.error = "dpkg -x " + made.deb + ":\n" + r.out;
    return made;
  }();
  return p;
}

class InstalledPackage : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(package().error, ""); }
  static std::string root() { return package().root; }
  static std::string bin(const std::string& program) { return root() + "/usr/bin/" + program; }
};

// Every entry, as "mode owner path" with " -> target" for a link, from
// dpkg-deb's listing.
std::set<std::string> listed_entries(const std::string& deb) {
  std::set<std::string> entries;
  std::istringstream in(shell("dpkg-deb -c " + shell_word(deb)).out);
  std::string mode, owner, size, date, time, rest;
  while (in >> mode >> owner >> size >> date >> time && std::getline(in, rest)) entries.insert(mode + " " + owner + rest);
  return entries;
}

TEST_F(InstalledPackage, HoldsExactlyItsFilesWithTheirModes) {
  std::set<std::string> files, folders;
  for (const std::string& entry : listed_entries(package().deb))
    (entry[0] == 'd' ? folders : files).insert(entry);

  std::set<std::string> expected;
  for (const std::string& program : program_names()) expected.insert("-rwxr-xr-x root/root ./usr/bin/" + program);
  for (const std::string& page : page_names())
    expected.insert("-rw-r--r-- root/root ./usr/share/man/man" + page.substr(page.size() - 1) + "/" + page + ".gz");
  expected.insert("lrwxrwxrwx root/root ./usr/share/man/man1/mirvoin.1.gz -> mirvoout.1.gz");
  for (const char* doc : {"README.Debian", "changelog.Debian.gz", "copyright"})
    expected.insert("-rw-r--r-- root/root ./usr/share/doc/mirvo/" + std::string(doc));
  expected.insert("-rw-r--r-- root/root ./usr/share/lintian/overrides/mirvo");
  // One bash completion serves the four programs.
  const std::string completions = "./usr/share/bash-completion/completions/";
  expected.insert("-rw-r--r-- root/root " + completions + "mirvo");
  for (const std::string& program : program_names())
    if (program != "mirvo") expected.insert("lrwxrwxrwx root/root " + completions + program + " -> mirvo");
  EXPECT_EQ(files, expected);

  ASSERT_FALSE(folders.empty());
  for (const std::string& folder : folders) EXPECT_EQ(folder.substr(0, 20), "drwxr-xr-x root/root") << folder;

  // dpkg -x gave the files the same modes.
  struct stat st;
  ASSERT_EQ(stat(bin("mirvo").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(lstat((root() + "/usr/share/man/man1/mirvoin.1.gz").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(root() + "/usr/share/doc/mirvo/README.Debian"),
            read_file(std::string(MIRVO_SOURCE_DIR) + "/debian/README.Debian"));
  EXPECT_EQ(read_file(root() + "/usr/share/bash-completion/completions/mirvo"),
            read_file(std::string(MIRVO_SOURCE_DIR) + "/debian/mirvo.bash-completion"));
}

// The package's own test (debian/tests, which autopkgtest runs against the
// installed package) passes with the unpacked package's programs, and
// fails when they do not work.
TEST_F(InstalledPackage, ItsOwnTestPassesWithTheInstalledPrograms) {
  const std::string tests = std::string(MIRVO_SOURCE_DIR) + "/debian/tests";
  EXPECT_EQ(read_file(tests + "/control"), "Tests: installed-programs\nDepends: @\n");
  Shell r = shell("MIRVO_BINDIR=" + shell_word(root() + "/usr/bin") + " " + shell_word(tests + "/installed-programs"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("put and GET over a virtual cable: byte for byte\n"), std::string::npos) << r.out;

  // A mirvo that takes no command stands in for a broken one.
  ScratchDir dir;
  write_file(dir / "mirvo", "#!/bin/sh\nexit 0\n");
  chmod((dir / "mirvo").c_str(), 0755);
  r = shell("MIRVO_BINDIR=" + shell_word(dir.path()) + " " + shell_word(tests + "/installed-programs"));
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("FAIL: "), std::string::npos) << r.out;
}

// The control fields, by name (a continued field keeps its lines).
std::map<std::string, std::string> control_fields(const std::string& deb) {
  std::map<std::string, std::string> f;
  std::istringstream in(shell("dpkg-deb -f " + shell_word(deb)).out);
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

// The package that provides the library `soname`, as dpkg knows it.
std::string package_of(const std::string& soname) {
  // Only this machine's own library folder: a 32-bit copy of the same
  // library may be installed too, from another package.
  std::string multiarch = shell("dpkg-architecture -qDEB_HOST_MULTIARCH").out;
  if (!multiarch.empty() && multiarch.back() == '\n') multiarch.pop_back();
  Shell r = shell("dpkg-query -S " + shell_word("*/" + multiarch + "/" + soname));
  if (r.status != 0) return "";
  return r.out.substr(0, r.out.find_first_of(":,"));
}

// The Maintainer the package must carry when built in this environment:
// the builder's from DEBEMAIL (with DEBFULLNAME, or "Name <address>"
// alone), else the one debian/control names.
std::string expected_maintainer() {
  const char* email = std::getenv("DEBEMAIL");
  const char* name = std::getenv("DEBFULLNAME");
  if (email != nullptr && std::string(email).find('<') != std::string::npos) return email;
  if (email != nullptr && *email != '\0')
    return std::string(name != nullptr && *name != '\0' ? name : "The mirvo developers") + " <" + email + ">";
  std::smatch m;
  std::string control = read_file(std::string(MIRVO_SOURCE_DIR) + "/debian/control");
  return std::regex_search(control, m, std::regex("\nMaintainer: (.*)\n")) ? m[1].str() : "";
}

TEST_F(InstalledPackage, ControlFieldsDescribeIt) {
  std::map<std::string, std::string> f = control_fields(package().deb);
  EXPECT_EQ(f["Package"], "mirvo");
  EXPECT_EQ(f["Version"], "3.01-1");
  // The upstream part is the version the programs show.
  std::string upstream = f["Version"].substr(0, f["Version"].rfind('-'));
  EXPECT_NE(std::string(version_line).find("Version " + upstream + " "), std::string::npos) << version_line;
  EXPECT_EQ(f["Architecture"] + "\n", shell("dpkg --print-architecture").out);
  EXPECT_EQ(f["Maintainer"], expected_maintainer());
  EXPECT_TRUE(std::regex_match(f["Maintainer"], std::regex(".+ <[^@ ]+@[^@ ]+\\.[a-z]+>"))) << f["Maintainer"];
  EXPECT_EQ(f["Section"], "utils");
  EXPECT_EQ(f["Priority"], "optional");
  EXPECT_GT(std::atoi(f["Installed-Size"].c_str()), 0);
  // A summary line, then a long description in lines that fit 80 columns.
  EXPECT_NE(f["Description"].find("parallel"), std::string::npos);
  EXPECT_NE(f["Description"].find("\n mirvo copies files"), std::string::npos) << f["Description"];
  std::istringstream description(f["Description"]);
  for (std::string line; std::getline(description, line);) EXPECT_LT(line.size(), 80u) << line;

  // Every library a program needs comes from a package the field names.
  // "libc6 (>= 2.34), libgcc-s1 (>= 3.0) | other, ...": the package names.
  std::set<std::string> depends;
  std::istringstream items(f["Depends"]);
  for (std::string item; std::getline(items, item, ',');) {
    std::istringstream alternatives(item);
    for (std::string alternative; std::getline(alternatives, alternative, '|');) {
      std::istringstream words(alternative);
      std::string name;
      if (words >> name) depends.insert(name);
    }
  }
  std::set<std::string> needed;
  for (const std::string& program : program_names()) {
    std::istringstream in(shell("readelf -d " + shell_word(bin(program))).out);
    std::smatch m;
    for (std::string line; std::getline(in, line);)
      if (std::regex_search(line, m, std::regex(R"(\(NEEDED\).*\[(.+)\])"))) needed.insert(m[1]);
  }
  ASSERT_FALSE(needed.empty());
  for (const std::string& soname : needed) {
    std::string owner = package_of(soname);
    ASSERT_FALSE(owner.empty()) << soname;
    EXPECT_TRUE(depends.count(owner)) << soname << " of " << owner << " not in: " << f["Depends"];
  }
}

// The paragraphs of a licence text, each joined into one line.
std::vector<std::string> paragraphs(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string para;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      if (!para.empty()) out.push_back(para);
      para.clear();
    } else {
      para += (para.empty() ? "" : " ") + line;
    }
  }
  if (!para.empty()) out.push_back(para);
  return out;
}

// The copyright file is machine-readable, names the licence for every file,
// and carries the same licence as the tree's LICENSE file.
TEST_F(InstalledPackage, CopyrightGrantsTheMitLicenceToEveryFile) {
  std::string copyright = read_file(root() + "/usr/share/doc/mirvo/copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 The mirvo developers\nLicense: Expat\n"), std::string::npos)
      << copyright;

  // The licence's stand-alone paragraph: its text with the leading blank
  // of each line taken off and "." standing for an empty line.
  size_t at = copyright.find("\n\nLicense: Expat\n");
  ASSERT_NE(at, std::string::npos) << copyright;
  std::istringstream in(copyright.substr(at + 17));
  std::string text;
  for (std::string line; std::getline(in, line) && !line.empty() && line[0] == ' ';)
    text += (line == " ." ? "" : line.substr(1)) + "\n";
  std::vector<std::string> license = paragraphs(read_file(std::string(MIRVO_SOURCE_DIR) + "/LICENSE"));
  ASSERT_GT(license.size(), 3u);
  EXPECT_EQ(license[0], "MIT License");
  EXPECT_EQ(license[1], "Copyright (c) 2026 The mirvo developers");
  EXPECT_EQ(paragraphs(text), std::vector<std::string>(license.begin() + 2, license.end()));
}

// Built with the hardening flags and stripped: full RELRO (bindnow),
// position independent, fortified library calls, no debug sections.
TEST_F(InstalledPackage, ProgramsAreHardenedAndStripped) {
  for (const std::string& program : program_names()) {
    std::string dynamic = shell("readelf -d " + shell_word(bin(program))).out;
    EXPECT_TRUE(std::regex_search(dynamic, std::regex(R"(\(FLAGS\)\s+BIND_NOW)"))) << program << dynamic;
    EXPECT_TRUE(std::regex_search(dynamic, std::regex(R"(\(FLAGS_1\)\s+Flags: NOW PIE)"))) << program << dynamic;
    EXPECT_NE(shell("readelf -lW " + shell_word(bin(program))).out.find("GNU_RELRO"), std::string::npos) << program;
    std::string sections = shell("readelf -SW " + shell_word(bin(program))).out;
    EXPECT_EQ(sections.find(".debug_info"), std::string::npos) << program;
    EXPECT_EQ(sections.find(".symtab"), std::string::npos) << program;
  }
  EXPECT_TRUE(std::regex_search(shell("readelf --dyn-syms -W " + shell_word(bin("mirvo"))).out,
                                std::regex(R"(__\w+_chk)")));
}

// `man` finds each page by name in the installed tree (mirvoin through
// its link) and shows it without a warning.
TEST_F(InstalledPackage, ManShowsEveryPage) {
  struct Case {
    std::string section, name, title, named;
  };
  const std::vector<Case> cases = {{"1", "mirvo", "MIRVO(1)", "mirvo - "},
                                   {"1", "mirvocfg", "MIRVOCFG(1)", "mirvocfg - "},
                                   {"1", "mirvoout", "MIRVOOUT(1)", "mirvoout, mirvoin - "},
                                   {"1", "mirvoin", "MIRVOOUT(1)", "mirvoout, mirvoin - "},
                                   {"5", "mirvo.cfg", "MIRVO.CFG(5)", "mirvo.cfg - "}};
  ScratchDir dir;
  std::set<std::string> shown;
  for (const Case& c : cases) {
    // The page on standard output, the formatter's complaints apart.
    Shell r = shell("(MANWIDTH=80 LC_ALL=C.UTF-8 MANPATH=" + shell_word(root() + "/usr/share/man") + " man -P cat " +
                    c.section + " " + shell_word(c.name) + " 2>" + shell_word(dir / "errors") + ")");
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(read_file(dir / "errors"), "") << c.name;
    EXPECT_EQ(r.out.rfind(c.title, 0), 0u) << c.name << "\n" << r.out.substr(0, 400);
    // The NAME line, with the blanks that justification widened made single.
    std::string text = std::regex_replace(r.out, std::regex(" +"), " ");
    EXPECT_NE(text.find("NAME\n " + c.named), std::string::npos) << c.name << "\n" << text.substr(0, 400);
    shown.insert(c.name);
  }
  // Every page the tree has is among the cases.
  for (const std::string& page : page_names()) EXPECT_TRUE(shown.count(page.substr(0, page.size() - 2))) << page;
}

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

// The installed mirvo as server and client: a put and a GET, each of more
// than one 50 kB block, arrive byte for byte.
TEST_F(InstalledPackage, InstalledMirvoPutsAndGetsOverAVirtualCable) {
  Turn turn;
  Bench bench;
  bench.use_program(bin("mirvo"));
  const std::string up = random_bytes(70001, 1), down = random_bytes(51203, 2);
  write_file(bench.client_dir() + "/up.bin", up);
  write_file(bench.server_dir() + "/down.bin", down);
  bench.start_server();
  Process& client = bench.start_client("put up.bin\nGET down.bin\nquit\n");
  // A safety net only: on a busy machine a niced pair may move a few kB/s.
  EXPECT_EQ(wait_for(client, 600), 0) << client.output();
  std::string out = client.output();
  EXPECT_EQ(out.find("NOT EVERY FILE"), std::string::npos) << out;
  EXPECT_TRUE(read_file(bench.server_dir() + "/up.bin") == up) << out;
  EXPECT_TRUE(read_file(bench.client_dir() + "/down.bin") == down) << out;
}

// The installed port tools over a virtual cable: configure the cable end,
// then set its two states.
TEST_F(InstalledPackage, InstalledPortToolsWorkOverAVirtualCable) {
  ScratchDir dir;
  const std::string cfg = dir / "mirvo.cfg";
  std::vector<std::pair<std::string, std::string>> env = {
      {"MIRVO_CABLE", dir / "cable"}, {"MIRVO_TRACE", dir / "trace"}, {"MIRVODIR", ""}, {"MIRVO_CABLE_END", ""}};
  auto run = [&](const std::string& program, const std::string& keys) {
    write_file(dir / "keys", keys);
    Process p = spawn({bin(program), cfg}, dir.path(), env, dir / "keys", dir / (program + ".out"));
    int status = wait_for(p, 20);
    EXPECT_EQ(status, 0) << program << ":\n" << p.output();
    return p.output();
  };
  run("mirvocfg", "y11y");
  EXPECT_NE(read_file(cfg).find("CableType = 1"), std::string::npos) << read_file(cfg);
  EXPECT_NE(run("mirvoin", "").find("set to input (safe) state"), std::string::npos);
  EXPECT_NE(run("mirvoout", "").find("set to output (standard) state"), std::string::npos);
  EXPECT_NE(read_file(dir / "trace").find("out 37a 24"), std::string::npos);
}

}  // namespace
}  // namespace mirvo::testing
