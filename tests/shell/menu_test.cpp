// The menu without a screen: items, linking a flat array into a tree,
// stepping over separators, check marks, and how a choice becomes settings.
#include "shell/menu.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "config/global.h"
#include "shell/settings.h"

namespace mirvo::testing {
namespace {

// The tree as text: each menu in brackets, items by text ("-" for a
// separator), a submenu right after its item.
std::string dump(MenuItem* first) {
  // Recursion follows `submenu` and the loop follows `next`, so a cycle in the links would never
  // end. A null `first` gives "[]".
  std::string out = "[";
  for (MenuItem* item = first; item != nullptr; item = item->next) {
    if (item != first) out += ",";
    out += item->text[0] != '\0' ? item->text : "-";
    if (item->submenu != nullptr) out += dump(item->submenu);
  }
  return out + "]";
}

// Depth-first: an item is compared first, then all that lies below it, then its next sibling. The
// recursion ends on a null submenu, and null comes back when no text matches.
MenuItem* find(MenuItem* first, const std::string& text) {
  for (MenuItem* item = first; item != nullptr; item = item->next) {
    if (text == item->text) return item;
    if (MenuItem* below = find(item->submenu, text)) return below;
  }
  return nullptr;
}

// The menu tree and the settings are globals, so each test resets the settings and builds a new
// tree. Otherwise marks or disabled items from one test would show up in the next.
class ShellMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    reset_shell_settings();
    init_menu();
  }
  void TearDown() override { konec_menu(); }

  // The text must name an existing item, because the result of `find` is used without a check.
  MenuItem* submenu(const std::string& text) { return find(pmenu, text)->submenu; }

  // What show_menu does to the chosen item, then the step after the menu.
  void choose(int command) {
    // Marks are brought up to date first, which also makes the items checkable. Without this step
    // the flip below would find nothing to change.
    marks_from_settings(pmenu);
    // A flip can leave two sort items marked: with `n` set, choosing "by Size" marks it beside "by
    // Name". That is why `settings_from_marks` is also given the command. Separators share command
    // 0 with "Back to MirvoShell", hence the test for text. Items that are not checkable, such as
    // "Save settings", flip nothing.
    for (MenuItem* m : {pmenu, submenu("Dir listing"), submenu("List sorting"), submenu("Set options")})
      for (MenuItem* item = m; item != nullptr; item = item->next)
        if (item->command == command && item->text[0] != '\0' && (item->flags & MI_CHECKABLE))
          item->flags ^= MI_CHECKED;
    settings_from_marks(pmenu, command);
  }
};

TEST_F(ShellMenu, TheTableBecomesTheTreeOfMenus) {
  EXPECT_EQ(dump(pmenu),
            "[Dir listing[Size,Date,Time],-,List sorting[by Name,by Ext,by Date,by Size,Unsorted,-,Reverse],-,"
            "Set options[Control checksum,Always overwrite,-,Smooth scrolling,DirectoryLines,Path to viewer,"
            "Path to editor,Path to TMP],-,Copy as (Shift+F5),Rename (Shift+F6),Compare panels,Send as you save,-,Save settings,-,"
            "Back to MirvoShell]");
  // `parent` is an index into the flat table, separators included: "List sorting" is entry 2, so
  // its items carry 2, and -1 means the top level. The flags are compared whole, so they also show
  // that no item is checkable before marks are first set.
  struct Expect {
    const char* text;
    int command;
    int parent;
    int flags;
  } expected[] = {
      {"Dir listing", 2, -1, MI_ENABLED | MI_SUBMENU},
      {"List sorting", 1, -1, MI_ENABLED | MI_SUBMENU},
      {"Set options", 3, -1, MI_ENABLED | MI_SUBMENU},
      {"Copy as (Shift+F5)", 6, -1, MI_ENABLED},
      {"Rename (Shift+F6)", 7, -1, MI_ENABLED},
      {"Compare panels", 5, -1, MI_ENABLED},
      {"Send as you save", 8, -1, MI_ENABLED},
      {"Save settings", 4, -1, MI_ENABLED},
      {"Back to MirvoShell", 0, -1, MI_ENABLED},
      {"Time", 203, 0, MI_ENABLED},
      {"Unsorted", 105, 2, MI_ENABLED},
      {"Reverse", 106, 2, MI_ENABLED},
      {"Control checksum", 306, 4, MI_ENABLED},
      {"Path to TMP", 304, 4, MI_ENABLED},
  };
  for (const Expect& e : expected) {
    MenuItem* item = find(pmenu, e.text);
    ASSERT_NE(item, nullptr) << e.text;
    EXPECT_EQ(item->command, e.command) << e.text;
    EXPECT_EQ(item->parent, e.parent) << e.text;
    EXPECT_EQ(item->flags, e.flags) << e.text;
  }
  // Five steps from "by Name" lead to entry 5, between "Unsorted" and "Reverse". Its flags are
  // exactly MI_SEPARATOR, without MI_ENABLED.
  MenuItem* separator = submenu("List sorting");
  for (int i = 0; i < 5; ++i) separator = separator->next;
  EXPECT_EQ(separator->flags, MI_SEPARATOR);
  EXPECT_EQ(separator->command, 0);
  EXPECT_EQ(separator->parent, 2);
}

// Both texts keep at most 18 characters; "Back to MirvoShell" has exactly 18 and stays whole. A
// null or empty first text makes a separator, which still keeps its second text, command and
// parent.
TEST(MenuItems, TextIsCutAndNoTextMakesASeparator) {
  struct Case {
    const char* text;
    const char* text2;
    const char* kept;
    const char* kept2;
    int flags;
  } cases[] = {
      {"Back to MirvoShell", nullptr, "Back to MirvoShell", "", MI_ENABLED},
      {"A text of twenty-five ch", "second text, cut too", "A text of twenty-f", "second text, cut t", MI_ENABLED},
      {nullptr, "help", "", "help", MI_SEPARATOR},
      {"", nullptr, "", "", MI_SEPARATOR},
  };
  for (const Case& c : cases) {
    MenuItem* item = new_item(c.text, c.text2, 7, 3);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->text, c.kept);
    EXPECT_STREQ(item->text2, c.kept2);
    EXPECT_EQ(item->flags, c.flags);
    EXPECT_EQ(item->command, 7);
    EXPECT_EQ(item->parent, 3);
    free_menu(item);
  }
}

// Builds a menu from (text, parent) pairs; "" is a separator.
MenuItem* build(const std::vector<std::pair<const char*, int>>& items, std::vector<MenuItem*>* array) {
  // Items get commands 1, 2, 3 and so on in order, so item i has command i + 1. The null at the
  // end marks where the array stops, as `new_menu` gets no count. The array stays with the caller,
  // which can then look at items that hang nowhere.
  array->clear();
  int command = 1;
  for (const auto& [text, parent] : items) array->push_back(new_item(text, nullptr, command++, parent));
  array->push_back(nullptr);
  return new_menu(array->data());
}

// Parents are positions in the list: A1 and A2 name 0 (A), B1 names 2 (B), and A2a and A2b name 4
// (A2), which gives a third level. Only an item that has children gets MI_SUBMENU.
TEST(MenuLinking, SubmenusNestAndRunsBecomeChains) {
  std::vector<MenuItem*> array;
  MenuItem* menu =
      build({{"A", -1}, {"", -1}, {"B", -1}, {"A1", 0}, {"A2", 0}, {"B1", 2}, {"A2a", 4}, {"A2b", 4}}, &array);
  EXPECT_EQ(menu, array[0]);
  EXPECT_EQ(dump(menu), "[A[A1,A2[A2a,A2b]],-,B[B1]]");
  EXPECT_TRUE(array[4]->flags & MI_SUBMENU);
  EXPECT_FALSE(array[3]->flags & MI_SUBMENU);
  // Linking again starts from scratch: stale links are dropped.
  array[5]->submenu = array[0];
  // If these links survived, B1 would lead back to A and `dump` would never end, and A2a would be
  // followed by the separator instead of A2b.
  array[6]->next = array[1];
  EXPECT_EQ(new_menu(array.data()), array[0]);
  EXPECT_EQ(dump(menu), "[A[A1,A2[A2a,A2b]],-,B[B1]]");
  free_menu(menu);
}

TEST(MenuLinking, AParentThatIsNoEarlierItemLinksNothing) {
  std::vector<MenuItem*> array;
  // The items have indices 0 to 3 and the null stands at 4, so parents 5 and 9 match no item. C
  // names 1 (B), which exists, though B itself is not reachable from the menu.
  MenuItem* menu = build({{"A", -1}, {"B", 5}, {"C", 1}, {"D", 9}}, &array);
  // "B" names a later item and "D" one past the end: neither hangs
  // anywhere, while "C" still becomes B's submenu.
  EXPECT_EQ(dump(menu), "[A]");
  EXPECT_EQ(array[1]->submenu, array[2]);
  EXPECT_EQ(array[1]->next, nullptr);
  EXPECT_EQ(array[2]->next, nullptr);
  // `menu` reaches only A, so the loose pieces are freed on their own: B together with its submenu
  // C, then D.
  free_menu(array[1]);
  free_menu(array[3]);
  free_menu(menu);

  // An array that holds only the closing null is an empty menu, and linking it gives null.
  MenuItem* none = nullptr;
  EXPECT_EQ(new_menu(&none), nullptr);
}

// Positions count separators as well, so a step may move by more than one. `next` and `prev` are
// the positions expected after one step from `index`.
struct StepCase {
  const char* menu;  // "" for the top level
  int index;
  int next;
  int prev;
};

class MenuSteps : public ShellMenu, public ::testing::WithParamInterface<StepCase> {};

TEST_P(MenuSteps, SkipSeparatorsAndWrap) {
  const StepCase& c = GetParam();
  MenuItem* first = c.menu[0] == '\0' ? pmenu : submenu(c.menu);
  // The step functions are given the chain's length, separators included, and wrap at that count.
  int count = 0;
  for (MenuItem* item = first; item != nullptr; item = item->next) ++count;
  EXPECT_EQ(find_menu_next(first, c.index, count), c.next);
  EXPECT_EQ(find_menu_prev(first, c.index, count), c.prev);
}

// The top level has 14 entries, with separators at 1, 3, 5, 10 and 12. Thus 9 steps to 11 over the
// separator at 10, and 13 wraps to 0. In "List sorting" the separator is at 5, so 4 steps to 6.
INSTANTIATE_TEST_SUITE_P(Shell, MenuSteps,
                         ::testing::Values(StepCase{"", 0, 2, 13}, StepCase{"", 2, 4, 0}, StepCase{"", 6, 7, 4},
                                           StepCase{"", 8, 9, 7}, StepCase{"", 9, 11, 8}, StepCase{"", 11, 13, 9},
                                           StepCase{"", 13, 0, 11},
                                           StepCase{"List sorting", 4, 6, 3},
                                           StepCase{"List sorting", 6, 0, 4}, StepCase{"List sorting", 0, 1, 6},
                                           StepCase{"Set options", 1, 3, 0}, StepCase{"Set options", 3, 4, 1},
                                           StepCase{"Dir listing", 2, 0, 1}));

// Items are disabled here by hand: the menu itself disables none, but its
// moves and drawing keep to the flag.
TEST_F(ShellMenu, DisabledItemsAreSkippedAndNoneEnabledStaysPut) {
  // The bit operations give an int, so the result is cast back to the narrower type of the flags.
  auto enable = [&](const char* text, bool on) {
    MenuItem* item = find(pmenu, text);
    item->flags = static_cast<uint8_t>(on ? item->flags | MI_ENABLED : item->flags & ~MI_ENABLED);
  };
  enable("List sorting", false);
  // A count of 9 limits the walk to entries 0 to 8. From 0 the step passes the separator at 1, the
  // disabled item at 2 and the separator at 3, and lands on 4.
  EXPECT_EQ(find_menu_next(pmenu, 0, 9), 4);
  EXPECT_EQ(find_menu_prev(pmenu, 4, 9), 0);
  enable("List sorting", true);
  EXPECT_EQ(find_menu_next(pmenu, 0, 9), 2);

  MenuItem* listing = submenu("Dir listing");
  for (const char* text : {"Size", "Date", "Time"}) enable(text, false);
  // With nothing enabled the search has to stop after one round and give back the position it
  // started from; otherwise it would loop for ever.
  EXPECT_EQ(find_menu_next(listing, 1, 3), 1);
  EXPECT_EQ(find_menu_prev(listing, 1, 3), 1);
  enable("Time", true);
  EXPECT_EQ(find_menu_next(listing, 2, 3), 2);  // only itself is enabled
  // The start need not be enabled itself: from the disabled "Size" the step back wraps to "Time".
  EXPECT_EQ(find_menu_prev(listing, 0, 3), 2);
}

// `is_checked` gives 1 or 0 for a command it finds and -1 for one it does not. The last argument
// of `toggle_icheck` is the state to set, not a request to flip, and either value makes the item
// checkable.
TEST_F(ShellMenu, CheckMarksAreSetClearedAndReadDepthFirst) {
  EXPECT_EQ(is_checked(pmenu, MC_REVERSE), 0);
  EXPECT_EQ(is_checked(pmenu, 999), -1);
  toggle_icheck(pmenu, MC_REVERSE, 1);
  EXPECT_EQ(find(pmenu, "Reverse")->flags, MI_ENABLED | MI_CHECKED | MI_CHECKABLE);
  EXPECT_EQ(is_checked(pmenu, MC_REVERSE), 1);
  toggle_icheck(pmenu, MC_REVERSE, 0);
  EXPECT_EQ(find(pmenu, "Reverse")->flags, MI_ENABLED | MI_CHECKABLE);
  EXPECT_EQ(is_checked(pmenu, MC_REVERSE), 0);

  // The same command twice: the first in depth-first order answers.
  std::vector<MenuItem*> array;
  // A1 gets B's command 2. A1 lies under A and so comes before B, and its mark is the one
  // `is_checked` reports. `toggle_icheck` does not stop there: A1 loses its mark and B becomes
  // checkable, so both items were changed.
  MenuItem* menu = build({{"A", -1}, {"B", -1}, {"A1", 0}}, &array);
  array[2]->command = array[1]->command;
  array[2]->flags |= MI_CHECKED;
  EXPECT_EQ(is_checked(menu, array[1]->command), 1);
  toggle_icheck(menu, array[1]->command, 0);
  EXPECT_EQ(array[1]->flags & MI_CHECKED, 0);
  EXPECT_EQ(array[2]->flags & MI_CHECKED, 0);
  EXPECT_NE(array[1]->flags & MI_CHECKABLE, 0);
  free_menu(menu);
}

// The letter chooses the sort item and its case the direction: `N` marks only "by Name", `n` marks
// "Reverse" too. A character that is no sort letter marks nothing.
struct MarkCase {
  char sort;
  const char* checked;  // the sort item checked, "" for none
  bool reverse;
};

class SortMarks : public ShellMenu, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(SortMarks, FollowDirSort) {
  const MarkCase& c = GetParam();
  _sort_jak = c.sort;
  marks_from_settings(pmenu);
  // Each of the five items is checked, not just the expected one, so a second mark fails as well.
  // So does a missing item, since -1 equals neither true nor false.
  for (const char* text : {"by Name", "by Ext", "by Date", "by Size", "Unsorted"})
    EXPECT_EQ(is_checked(pmenu, find(pmenu, text)->command), std::string(text) == c.checked) << text;
  EXPECT_EQ(is_checked(pmenu, MC_REVERSE), c.reverse ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Letters, SortMarks,
                         ::testing::Values(MarkCase{'N', "by Name", false}, MarkCase{'n', "by Name", true},
                                           MarkCase{'E', "by Ext", false}, MarkCase{'d', "by Date", true},
                                           MarkCase{'S', "by Size", false}, MarkCase{'U', "Unsorted", false},
                                           MarkCase{'u', "Unsorted", true}, MarkCase{'?', "", false},
                                           MarkCase{'\0', "", false}));

TEST_F(ShellMenu, FlagMarksFollowTheirSettingsBothWays) {
  struct Flag {
    int command;
    int* setting;
  } flags[] = {{MC_SIZE, &vypisovat_delku}, {MC_DATE, &vypisovat_datum},         {MC_TIME, &vypisovat_cas},
               {MC_CHECKSUM, &_checksum},   {MC_OVERWRITE, &_default_overwrite}, {MC_SMOOTH, &smoothscroll}};
  for (const Flag& f : flags) {
    // The value 5 shows that any nonzero setting counts as on. Written back from the marks it
    // becomes 1, and choosing the item then makes it 0.
    for (int value : {0, 1, 5}) {
      for (const Flag& g : flags) *g.setting = 1 - (value != 0);  // every other one the opposite
      *f.setting = value;
      marks_from_settings(pmenu);
      EXPECT_EQ(is_checked(pmenu, f.command), value != 0) << f.command;
      // "Back" flips no mark, so this only carries the marks back into the settings.
      settings_from_marks(pmenu, MC_BACK);
      EXPECT_EQ(*f.setting, value != 0) << f.command;
      choose(f.command);
      EXPECT_EQ(*f.setting, value == 0) << f.command;
      for (const Flag& g : flags)
        if (g.setting != f.setting) {
          // The others were set to 1 when `value` is 0 and to 0 otherwise, which is just `value ==
          // 0`. A command tied to the wrong setting would show here.
          EXPECT_EQ(*g.setting, value == 0) << f.command << " changed " << g.command;
        }
    }
  }
}

// `before` and `after` are the sort letter around one choice, so a case covers both the order and
// the direction kept in its case.
struct ChoiceCase {
  char before;
  int command;
  char after;
};

class SortChoices : public ShellMenu, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(SortChoices, SetDirSortAndItsCase) {
  const ChoiceCase& c = GetParam();
  _sort_jak = c.before;
  choose(c.command);
  EXPECT_EQ(_sort_jak, c.after);
}

// A new order keeps the direction: `n` with "by Size" gives `s`. "Unsorted" has no direction, so
// `U` stays `U` after "Reverse", and `u` becomes `U` even when the menu is only left. From `U` a
// new order starts in capitals. An unknown `?` is left as it is unless a sort item is chosen.
INSTANTIATE_TEST_SUITE_P(
    Choices, SortChoices,
    ::testing::Values(ChoiceCase{'N', MC_REVERSE, 'n'}, ChoiceCase{'n', MC_REVERSE, 'N'},
                      ChoiceCase{'U', MC_REVERSE, 'U'}, ChoiceCase{'n', MC_BY_SIZE, 's'},
                      ChoiceCase{'D', MC_BY_EXT, 'E'}, ChoiceCase{'e', MC_BY_DATE, 'd'},
                      ChoiceCase{'S', MC_BY_NAME, 'N'}, ChoiceCase{'s', MC_UNSORTED, 'U'},
                      ChoiceCase{'U', MC_BY_NAME, 'N'}, ChoiceCase{'u', MC_BACK, 'U'}, ChoiceCase{'E', MC_SIZE, 'E'},
                      ChoiceCase{'d', MC_SAVE, 'd'}, ChoiceCase{'?', MC_BACK, '?'}, ChoiceCase{'?', MC_REVERSE, '?'}),
    [](const auto& p) {
      // Test names may hold only letters, digits and underscores, so `?` is written as "other".
      // The command keeps the two `?` cases apart. The cast is needed because `isalpha` is
      // undefined for negative values.
      auto letter = [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) ? std::string(1, ch) : "other"; };
      return letter(p.param.before) + "_" + std::to_string(p.param.command) + "_" + letter(p.param.after);
    });

// The record holds the sort letter, the five flags in the loop and `dirbuf_lines`. Display
// settings such as the size column, smooth scrolling and the viewer's path are not part of it, so
// changing them leaves it equal.
TEST_F(ShellMenu, TheRecordChangesOnlyWithWhatItCarries) {
  const RecordSettings before = record_settings();
  vypisovat_delku = 0;
  smoothscroll = 0;
  path_to_viewer[0] = 'x';
  EXPECT_EQ(record_settings(), before);
  for (int* flag : {&_case_sensitive, &_default_overwrite, &_send_subdir, &_keep_timestamp, &_checksum}) {
    // The old value is put back at the end of each round, so that every comparison differs from
    // `before` in one flag at most.
    int was = *flag;
    *flag = was ? 0 : 1;
    EXPECT_NE(record_settings(), before);
    *flag = was ? 7 : 0;  // on is on, whatever the value
    EXPECT_EQ(record_settings(), before);
    *flag = was;
  }
  _sort_jak = 'n';
  EXPECT_NE(record_settings(), before);
  // The sort letter is restored first; otherwise the next check would pass whether or not the
  // record carried `dirbuf_lines`.
  _sort_jak = before.sort;
  dirbuf_lines = static_cast<int16_t>(dirbuf_lines + 1);
  EXPECT_NE(record_settings(), before);
}

}  // namespace
}  // namespace mirvo::testing
