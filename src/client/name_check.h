// name_check.h — with CRC on, whether the names of the files that crossed
// arrived as they were sent. The CRC guards each block of a file's data,
// not the path in its header: one flipped bit there puts a whole, intact
// file under another name. The check uses only the listings the protocol
// has, one per folder that received files, and only while CRC is on.
#pragma once

#include <string>
#include <vector>

#include "files/remote.h"

namespace mirvo {

// The reason recorded for a file whose name did not get there intact.
extern const char* const NAME_NOT_INTACT;

// do_send_files(template_), then, with CRC on and the client not leaving,
// the check of each file the outcome records as arrived against the
// server's listing of its folder there (one listing per folder; a listing of
// the exact name for a name a folder's listing may not show: 99 characters
// or more, ending in blanks, or beyond a listing that may be cut). A file
// the server does not list under its name with the size it has here is
// told ("Not received NAME: its name did not arrive intact"), taken off the
// arrivals (a move keeps it) and recorded as missed; so is each file of a
// folder whose listing did not come. Returns do_send_files' result, or -1
// in place of 0 or a positive one when a name was not found.
int put_files(const char* template_);

// put_files for the one entry `name` of the current folder sent under the
// name `as` (do_send_as), checked the same way under that name.
int put_as(const char* name, const char* as);

// For a GET, with CRC on: the entries received into the folder `prefix`
// (received paths start so; "" for the current folder) against `listed`,
// the server's listing of the folder they came from. An entry received
// under a name that is not listed is told ("Received NAME, a name the
// server does not list: a name did not arrive intact"), taken off the
// arrivals (a move never deletes a server file of that name) and recorded
// as missed. Once that has happened in the current copy, each listed file
// of the folder that neither arrived nor was declined or missed is recorded
// as missed with NAME_NOT_INTACT and told. A name is compared as the
// listing shows it: cut to 99 characters, without blanks at its end, under
// the case rule. Nothing is checked against a listing that may be cut.
// Needs no listing of its own.
void check_received_names(const std::string& prefix, const std::vector<RemoteEntry>& listed);

}  // namespace mirvo
