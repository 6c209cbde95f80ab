// delete_guard.h — what a delete must never do, found before anything is
// removed: reach through a link into what it leads to, or empty a folder
// whose loss would take the whole machine, the user's files or the
// program's own standing place with it.
#pragma once

#include <cstddef>
#include <string>

namespace mirvo {

// The first component of `path` (as on disk) that has a "/" after it, ends
// past its first `from` characters and is a symbolic link, as the path up
// to it ("a/link" of "a/link/b"); empty when there is none.
std::string link_on_the_way(const std::string& path, size_t from = 0);

// Why a delete of `template_` must not start, or an empty text:
// "Refused: TEMPLATE passes through the link LINK" when its directory part
// goes through a link; "Refused: that would delete every entry of PATH"
// (PATH absolute) when a real folder it names (a matching entry) is a file
// system's root, the user's home folder or one that holds it, or this
// process's current folder or one that holds it, or when every entry of
// the template's directory matches and that directory is a file system's
// root or the home folder. Links the template names are removed
// themselves, so they are no such folder.
std::string delete_refusal(const char* template_);

}  // namespace mirvo
