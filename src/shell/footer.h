// footer.h — the texts of the line under a panel, fitted to its width: the
// figures always whole, the words shortened as room runs out, and "1 file"
// said of one.
#pragma once

#include <string>

namespace mirvo {

// The footer for the listing's own footer text `text` (the totals line
// "%6ld kB in %4d files, %7ld kB free" or the drive count "%2d drives", a
// final newline allowed), in at most `width` columns. The first of ever
// shorter wordings that fits is taken; a text of another shape, or one
// whose figures alone do not fit, is cut at `width`.
std::string totals_footer(const std::string& text, int width);

// The footer for `count` selected entries of `kb` kB together; when the
// listing may be cut by `limit` (not null), the footer says so too, its
// figures first.
std::string selected_footer(long kb, int count, int width, const char* limit = nullptr);

// The footer for a listing of `files` entries that may be cut short by
// `limit` (the setting or bound that cut it).
std::string cut_footer(int files, const char* limit, int width);

}  // namespace mirvo
