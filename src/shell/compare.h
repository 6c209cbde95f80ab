// compare.h — MirvoShell's "Compare panels": selects in each panel what the
// other panel lacks or holds older, so that F5 then copies exactly that.
#pragma once

namespace mirvo {

// Selects in each panel the files that are missing in the other panel or
// newer than the other panel's file of the same name (names under the case
// rule, times to the minute the listings show) and clears every other
// selection; folders and ".." are never selected, nor a file whose
// namesake there is a folder. A panel showing a drive list takes part in
// nothing. When the other panel's listing may be cut, a file missing from
// it may be beyond the cut: it is not selected, and a box says the
// comparison is incomplete. Redraws both panels and their footers. When a
// panel is read again later, a mark stays while its file and the other
// panel's file of that name (or its absence) stand as they were compared.
void compare_panels();

}  // namespace mirvo
