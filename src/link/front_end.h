// front_end.h — the one seam between the floors below MirvoShell and the
// front end that talks to the user: a table of plain functions for what
// the lower floors ask of the user or tell the user. The console's table is
// in force unless another is installed (MirvoShell's while its screen is
// up, a test's recording one); the lower floors only call through it and
// never ask which front end is up.
#pragma once

#include <cstdint>

namespace mirvo {

struct FrontEnd {
  // Whether the existing file `path` may be overwritten: 1 overwrite, 0
  // skip it, -1 quit (it and the files after it stay).
  int (*ask_overwrite)(const char* path);
  // A file of `size` bytes named `path` (as on the wire) starts crossing,
  // sent (`sending` 1) or received (0); told of every file, an empty one
  // included (no progress or finish follows an empty one).
  void (*file_started)(int sending, const char* path, uint32_t size);
  // `pos` of the crossing file's `size` bytes are through; once per block.
  void (*file_progress)(uint32_t pos, uint32_t size);
  // The crossing file ended after `time` clock units (0 counts as 1), `pos`
  // of its `size` bytes through (fewer: it broke off).
  void (*file_finished)(int sending, uint32_t pos, uint32_t size, uint32_t time);
  // A delete on this side removed one entry (a file, or a folder emptied).
  void (*entry_deleted)();
  // Whether the user wants the work stopped: 1 stop, else 0. Asked once per
  // block through user_break, and before each entry a delete removes; it
  // may ask the user, and comes back at once when nothing was typed.
  int (*stop_wanted)();
  // A note for the user about an entry and its reason ("Can't send NAME:
  // why"), or an exchange's message, as written (line ends included).
  void (*note)(const char* text);
  // errexit is about to end the program with `message`; a harness that
  // feeds a side from memory throws from here to end one run instead.
  void (*before_exit)(const char* message);
  // Gives the terminal back from full-screen mode before errexit prints.
  void (*leave_full_screen)();
  // Lays the screen out again for the terminal's new size.
  void (*lay_out)();
};

// The console's table: the question and the progress on the console
// (console_front_end.h), notes printed as they stand, no stop but the
// interrupt signal's, nothing to count, leave or lay out.
extern const FrontEnd console_front_end;

// The table in force; never null.
extern const FrontEnd* front_end;

// Puts `table` in force (null: the console's) and returns the one it
// replaces, for putting back.
const FrontEnd* install_front_end(const FrontEnd* table);

// While it lives, the table in force with one change: every overwrite
// question is answered "overwrite". For a caller that has chosen itself
// what replaces what (sync, the watch), so that the user's Overwritting
// setting is never changed for it. The table it replaced comes back when
// it ends.
class OverwriteChosen {
 public:
  OverwriteChosen();
  ~OverwriteChosen();
  OverwriteChosen(const OverwriteChosen&) = delete;
  OverwriteChosen& operator=(const OverwriteChosen&) = delete;

 private:
  FrontEnd table_;
  const FrontEnd* before_;
};

// front_end->note of the text `format` makes, as printf would make it.
[[gnu::format(printf, 1, 2)]] void tell_user(const char* format, ...);

}  // namespace mirvo
