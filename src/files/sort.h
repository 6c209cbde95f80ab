// sort.h — ordering of a listing: directories first, then each group by
// the DirSort character (N name, E extension, S size, D date; lower case
// reverses; anything else keeps the scan order). Works on whole 128-
// character lines in place.
#pragma once

namespace mirvo {

// Bubble-sorts listing lines `first` to `last` (inclusive) of `buffer` by
// `order`. Equal lines never swap, so the sort is stable.
void setrid_obsah(char* buffer, int first, int last, char order);

// Moves the directory lines among the first `count` lines to the front by
// an exchange pass; returns how many there are. Neither group keeps its
// scan order.
int dej_adresare_jako_prvni(char* buffer, int count);

// Orders `count` listing lines: directories first, then directories by
// `order` ("N" for a size order) and files by `order`.
void sort_listing(char* buffer, int count, char order);

}  // namespace mirvo
