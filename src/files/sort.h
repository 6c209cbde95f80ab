// sort.h — ordering of a listing: directories first, then each group by
// the DirSort character (N name, E extension, S size, D date; lower case
// reverses; anything else keeps the scan order). Works on whole 128-
// character lines. The order is the one a bubble sort that swaps only
// strictly misplaced neighbours gives; a stable merge sort over the same
// comparison reaches it in n log n steps, which a 65,535-line listing needs
// (for the one order where the two may differ, see sort.cpp).
#pragma once

#include <vector>

namespace mirvo {

// setrid_obsah and dej_adresare_jako_prvni are the reference steps, kept as
// the oracle the tests and the listing benchmark check the fast order
// against; listings are ordered by listing_order, and sort_listing applies
// that order to a buffer for the tests and the benchmark.

// The reference sort, quadratic: bubble-sorts listing lines `first` to
// `last` (inclusive) of `buffer` by `order`. Equal lines never swap, so the
// sort is stable.
void setrid_obsah(char* buffer, int first, int last, char order);

// Moves the directory lines among the first `count` lines to the front by
// an exchange pass; returns how many there are. Neither group keeps its
// scan order.
int dej_adresare_jako_prvni(char* buffer, int count);

// Orders `count` listing lines: directories first, then directories by
// `order` ("N" for a size order) and files by `order`; the same order as
// dej_adresare_jako_prvni followed by setrid_obsah on each group.
void sort_listing(char* buffer, int count, char order);

// The order sort_listing would give the `count` lines of `buffer`, as the
// indices of the lines from first to last; the buffer stays as it is.
std::vector<int> listing_order(const char* buffer, int count, char order);

}  // namespace mirvo
