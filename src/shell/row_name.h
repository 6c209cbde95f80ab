// row_name.h — the name column of a panel row: a name from either disk fitted
// to its columns, and where the blanks that end it stand, since a row's
// padding would hide them (`dup` and `dup ` would read alike).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvo {

// `text` made safe (screen_text) and padded with blanks to exactly
// `columns` columns.
std::string fitted(std::string_view text, int columns);

// The name column: `name` padded to `width` columns, or a longer one as its
// head, "~" and its last three columns. When `blanks` is given it receives,
// in ascending order, the columns of the text at which a blank that ends the
// name is shown, for the caller to draw a visible mark there; the text
// holds a plain blank in each.
std::string name_column(std::string_view name, int width, std::vector<int>* blanks = nullptr);

}  // namespace mirvo
