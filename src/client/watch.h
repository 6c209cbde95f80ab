// watch.h — sending files as they are saved: inotify tells which files of a
// folder changed, and each one goes by the ordinary PUT once it has been
// quiet a moment, so any server of the protocol serves. Nothing is ever
// deleted on the other side.
#pragma once

#include <string>

namespace mirvo {

// How long a changed file must stay untouched before it is sent, so that a
// file written in pieces crosses once.
constexpr int WATCH_QUIET_MS = 200;

// A file still open for writing is sent only once it is closed, or after it
// has not changed for this long (a log kept open).
constexpr int WATCH_OPEN_QUIET_MS = 5000;

// True for a name the watch never sends: an editor's swap file (".*.swp",
// and ".*.swo" and the like of a second editor: ".*.sw" and a letter),
// backup ("*~") or lock (".#*"), or a temporary file of one of our
// receivers.
bool is_scratch_name(const char* name);

// What MirvoShell adds to a watch, handed to watch_put; none in the
// interpreter.
struct WatchHooks {
  int key_fd;         // waited on beside the changes: the terminal
  bool (*key)();      // key_fd is readable: true ends the watch
  void (*sent)(long files, long failed);  // after each file or folder tried
  void (*tell)(const char* message);      // what the console would be told
};

// Watches the folder `dir` ("" for the current one; else ending "/"), at
// its top the names matching `pattern`, the folders below too while
// ProcessSubDir is on, and sends into the server's current folder what
// changes there: new and rewritten files, files renamed into place (an
// editor's save), new folders (made with M_MD) with what is in them. A
// file is sent after WATCH_QUIET_MS without a change (see
// WATCH_OPEN_QUIET_MS), not when its size and time are those it had when
// the watch began or it was last sent; one that is gone by then is passed
// over. Scratch names (is_scratch_name) are never sent. `first`, when
// given, runs once the watch is set up and before the wait, so that what
// changes while it runs is still caught. Prints "Watching PATH (Ctrl-C
// stops)" before it waits and, at its end, how many files it sent. Ends
// on Ctrl-C (the flag is then cleared), on a hang-up or termination
// (LEAVE_flag stays set), or when shell->key says so; a file that
// fails is told by the sending and the watch goes on; a link fault ends
// the program as anywhere. Refuses, said, to watch the very folder the
// server writes into. Returns 0, or -1 when it could not start or a file
// or folder failed.
int watch_put(const std::string& dir, const char* pattern, void (*first)(), const WatchHooks* shell = nullptr);

}  // namespace mirvo
