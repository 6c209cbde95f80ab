// check.h — checking what a copy brought against a listing: the names the
// outcome records below a folder, the listing a check can trust, and a
// check that cannot be made, told and counted as a failure.
#pragma once

#include <string>
#include <vector>

#include "files/remote.h"

namespace mirvo {

// Why a check cannot be made, as its message gives it.
constexpr const char* LISTING_CUT = "its listing is cut";
constexpr const char* LISTING_UNREAD = "its listing could not be read";
constexpr const char* NAME_TOO_LONG = "its name is too long to list";
constexpr const char* NAME_ENDS_BLANK = "its name ends in blanks, which a listing does not show";
constexpr const char* PATH_TOO_LONG = "its path is too long";

// Says "Could not check what arrived in FOLDER: REASON" (on the console,
// while MirvoShell's screen is not up) and records `folder` as missed for
// it: the copy then counts as failed.
void cannot_check(const std::string& folder, const char* reason);

// Reads the server's listing of `template_` into `entries`. Null when it
// came whole; LISTING_UNREAD when none came back whole (`entries` as far
// as it came); LISTING_CUT when it may leave entries out.
const char* server_listing(const std::string& template_, std::vector<RemoteEntry>* entries);

// A name the outcome records right below a folder.
struct RecordedName {
  std::string name;
  bool folder;  // recorded as a folder, or something is recorded below it
};

// The names the outcome records (arrived, missed or declined) right below
// `prefix` ("" for the top): of each path that starts with it, the part up
// to the next "/". Each name once, in the order first recorded.
std::vector<RecordedName> recorded_below(const std::string& prefix);

}  // namespace mirvo
