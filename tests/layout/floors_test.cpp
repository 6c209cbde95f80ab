// The floors of src/: every include points down a floor or stays in its
// folder, no files include each other (two, or more in a ring), and every
// folder has a floor and says what it holds. The check itself is tried on
// small trees first, so that a silent check cannot pass for a clean tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/process.h"
#include "floors.h"

namespace mirvo::testing {
namespace {

const std::filesystem::path SRC = std::filesystem::path(MIRVO_SOURCE_DIR) / "src";

std::string lines(const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  return all;
}

TEST(Floors, EveryFolderOfTheSourceHasAFloor) {
  auto floors = read_floors(SRC / "floors.txt");
  ASSERT_GE(floors.size(), 5u);
  EXPECT_EQ(lines(folder_faults(floors, SRC)), "");
}

TEST(Floors, EveryIncludeOfTheSourcePointsDownAndNoFilesIncludeEachOther) {
  auto includes = read_includes(SRC);
  ASSERT_GT(includes.size(), 100u);
  EXPECT_EQ(lines(floor_faults(read_floors(SRC / "floors.txt"), includes)), "");
}

TEST(Floors, EveryFolderSaysWhatItHoldsAndMayUse) {
  for (const auto& floor : read_floors(SRC / "floors.txt"))
    for (const std::string& folder : floor) {
      std::ifstream readme(SRC / folder / "README.md");
      std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find("May use"), std::string::npos) << "src/" << folder << "/README.md";
    }
}

// A tree of `files` (path -> text) under a scratch folder's src/, with the
// floors "low", "left right" (one floor) and "high".
struct SmallTree {
  ScratchDir dir;
  std::filesystem::path src;
  explicit SmallTree(const std::map<std::string, std::string>& files) : src(dir / "src") {
    for (const char* folder : {"low", "left", "right", "high"}) std::filesystem::create_directories(src / folder);
    for (const auto& [path, text] : files) {
      std::filesystem::create_directories((src / path).parent_path());
      std::ofstream(src / path) << text;
    }
  }
  std::vector<std::string> faults() const {
    std::vector<std::vector<std::string>> floors = {{"low"}, {"left", "right"}, {"high"}};
    std::vector<std::string> all = folder_faults(floors, src);
    for (const std::string& fault : floor_faults(floors, read_includes(src))) all.push_back(fault);
    return all;
  }
};

TEST(Floors, TheCheckNamesEachBreakWithItsFileAndInclude) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::string expected;  // the faults, one a line
  } cases[] = {
      {"down, in the folder and system headers",
       {{"high/a.cpp", "#include \"high/a.h\"\n#include <vector>\n#include \"left/b.h\"\n#include \"low/c.h\"\n"},
        {"left/b.cpp", "  #  include \"low/c.h\"\n"}},
       ""},
      {"up a floor",
       {{"low/c.cpp", "// c\n#include \"low/c.h\"\n#include \"high/a.h\"\n"}},
       "src/low/c.cpp:3: #include \"high/a.h\": points up, from low/ to high/\n"},
      {"beside, on one floor", {{"left/b.h", "#include \"right/d.h\"\n"}},
       "src/left/b.h:1: #include \"right/d.h\": points beside, left/ and right/ share a floor\n"},
      {"into a folder on no floor", {{"high/a.cpp", "#include \"util/e.h\"\n"}},
       "src/high/a.cpp:1: #include \"util/e.h\": util/ is on no floor\n"},
      {"a header and a source that include each other",
       {{"low/c.cpp", "#include \"low/c.h\"\n#include \"low/f.h\"\n"}, {"low/f.h", "#include \"c.h\"\n"}},
       "src/low/c.cpp:2: #include \"low/f.h\" and src/low/f.h:1: #include \"low/c.h\": include each other\n"},
      {"three files in a ring, beside two that include each other",
       {{"high/a.cpp", "#include \"high/b.h\"\n"}, {"high/b.cpp", "#include \"high/c.h\"\n#include \"high/e.h\"\n"},
        {"high/c.h", "#include \"high/a.h\"\n"}, {"high/e.cpp", "#include \"high/b.h\"\n"}},
       "src/high/b.cpp:2: #include \"high/e.h\" and src/high/e.cpp:1: #include \"high/b.h\": include each other\n"
       "src/high/a.cpp:1: #include \"high/b.h\", src/high/b.cpp:1: #include \"high/c.h\", "
       "src/high/c.h:1: #include \"high/a.h\": include each other in a ring\n"},
      {"a folder on no floor", {{"extra/g.cpp", "#include \"high/a.h\"\n"}}, "src/extra/ is on no floor\n"},
  };
  for (const Case& c : cases) {
    SmallTree tree(c.files);
    EXPECT_EQ(lines(tree.faults()), c.expected) << c.name;
  }
}

TEST(Floors, AFolderTheFloorsNameThatIsGoneIsNamed) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "low");
  EXPECT_EQ(lines(folder_faults({{"low"}, {"gone"}}, dir.path())), "src/gone/ is on a floor but not there\n");
}

}  // namespace
}  // namespace mirvo::testing
