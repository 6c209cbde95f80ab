// fetch.h — the client's side of what crosses from the server and of what
// a move leaves behind: a GET that checks what arrived against the server's
// listing and makes the folders no file brings, and a move's deletion of
// only what reached the other side.
#pragma once

#include <string>

namespace mirvo {

// Makes the folder `path` (relative, shown form) here, each missing
// component in turn; never through a link or over a file. Returns an empty
// text, or why it could not.
std::string make_local_folder(const std::string& path);

// GET of `template_` (M_GET and the receiving of every file), then the check
// against the server's listing of what was asked for: a folder that is not
// here yet is made (with ProcessSubDir on), and each entry that did not
// arrive is recorded and named on the console; why is said on the server's
// console only. Listed names are paired with the exact names that came
// (listed_name). A folder whose listing is cut or cannot be read, whose
// name is 99 characters or more, or whose path is too long to list, cannot
// be checked: said and recorded (cannot_check). Nothing is checked after
// the user quit. Returns 0 when everything arrived, -1 when anything is
// recorded as failed (outcome_result), NO_MATCH after "No file matches
// 'TEMPLATE'" when no file came and the server lists nothing for the
// template, else the first nonzero per-file result.
int fetch_files(const char* template_);

// A move's deletion on this side, after do_send_files(template_): removes
// each file the outcome records as arrived, then each folder that arrived
// and is empty now, deepest first. What did not arrive stays. A link to a
// folder is removed itself, and only when every entry below it arrived;
// nothing at its other end is touched. A file that cannot be removed, and
// a link that stays, are recorded as missed. Returns 0, or -1.
int delete_moved_here(const char* template_);

// A move's deletion on the server, after fetch_files(template_): M_DEL of
// each file that arrived (while CaseSensitive is off, only when the server
// lists exactly one entry of that name), then of each folder that arrived and that the
// server now lists as empty, deepest first. A folder that the server,
// entered (M_CD, and back), names as a place elsewhere is a link there: it
// is deleted itself, and only when every entry it lists below arrived, and
// nothing below it is. Returns 0, or -1 when the server could not delete a
// file, a link stays, or the server could not be brought back to its
// folder (then nothing is deleted; all recorded as missed).
int delete_moved_there(const char* template_);

}  // namespace mirvo
