// sort.cpp — the swap rule of each sort order and the two passes.
#include "files/sort.h"

#include <algorithm>
#include <cstring>

#include "files/listing_line.h"

namespace mirvo {

namespace {

char* line_at(char* buffer, int index) { return buffer + static_cast<long>(index) * LISTING_LINE; }
const char* line_at(const char* buffer, int index) { return buffer + static_cast<long>(index) * LISTING_LINE; }

int sign(long double v) { return (v > 0) - (v < 0); }

// Compares `n` characters, letters folded to lower case, then as unsigned
// bytes; -1, 0 or 1.
int compare_field(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The extension order: names without an extension first, then by the
// extension (with the padding after it), then by the whole name.
// `pa` and `pb` are the lines' dots (hledej_tecku over the name field).
bool swap_by_extension(const char* a, const char* b, int d, int pa, int pb) {
  if (pa < 0 && pb < 0) return compare_field(a, b, NAME_FIELD) * d > 0;
  if (pa < 0) return d == -1;
  if (pb < 0) return d == 1;
  int r = compare_field(a + pa, b + pb, NAME_FIELD - std::max(pa, pb)) * d;
  if (r != 0) return r > 0;
  if (pa < pb) return d == -1;
  return compare_field(a, b, NAME_FIELD) * d > 0;
}

int dot_of(const char* line) { return hledej_tecku(line, NAME_FIELD); }

// Whether the earlier line `a` and the later line `b` swap under `order`;
// `pa` and `pb` are their dots (dot_of), which only E reads.
bool should_swap(const char* a, const char* b, char order, int pa, int pb) {
  bool lower = order >= 'a' && order <= 'z';
  int d = lower ? -1 : 1;
  switch (lower ? order - 'a' + 'A' : order) {
    case 'N':
      return compare_field(a, b, NAME_FIELD) * d > 0;
    case 'E':
      return swap_by_extension(a, b, d, pa, pb);
    case 'S':
      return sign(size_field_value(a + SIZE_OFFSET) - size_field_value(b + SIZE_OFFSET)) * d > 0;
    case 'D':
      return compare_field(a + DATE_OFFSET, b + DATE_OFFSET, STAMP) * -d > 0;
    default:
      return false;
  }
}

void swap_lines(char* a, char* b) {
  char temp[LISTING_LINE];
  std::memcpy(temp, a, LISTING_LINE);
  std::memcpy(a, b, LISTING_LINE);
  std::memcpy(b, temp, LISTING_LINE);
}

}  // namespace

void setrid_obsah(char* buffer, int first, int last, char order) {
  for (int end = last; end > first; --end) {
    for (int k = first; k < end; ++k) {
      char* a = line_at(buffer, k);
      char* b = line_at(buffer, k + 1);
      if (should_swap(a, b, order, dot_of(a), dot_of(b))) swap_lines(a, b);
    }
  }
}

int dej_adresare_jako_prvni(char* buffer, int count) {
  int i = 0;
  int j = count - 1;
  while (i <= j) {
    if (is_dir_line(line_at(buffer, j)) && !is_dir_line(line_at(buffer, i))) {
      swap_lines(line_at(buffer, i), line_at(buffer, j));
    }
    if (is_dir_line(line_at(buffer, i))) ++i;
    if (!is_dir_line(line_at(buffer, j))) --j;
  }
  return i;
}

namespace {

// Stable merge sort of `index[first..last)` by should_swap: a later line
// overtakes an earlier one only when the bubble sort would swap them. For
// every order but one this is a consistent ordering, and the result is the
// bubble sort's to the last tie. Under E, two names with equal extensions
// whose bases differ in length are ordered by base length one way round and
// by name the other ("my-a.txt", "my.txt", "myz.txt"), so no sort at all has
// one answer there: the bubble sort's depended on the folder's disk order.
// `dots` holds each line's dot_of when the order reads them (E), else is
// empty.
void merge_sort(const char* buffer, const std::vector<int>& dots, std::vector<int>& index, std::vector<int>& spare,
                int first, int last, char order) {
  auto dot = [&](int line) { return dots.empty() ? -1 : dots[line]; };
  int n = last - first;
  for (int width = 1; width < n; width *= 2) {
    for (int lo = first; lo < last; lo += 2 * width) {
      int mid = std::min(lo + width, last), hi = std::min(lo + 2 * width, last);
      int i = lo, j = mid, out = lo;
      while (i < mid && j < hi) {
        if (should_swap(line_at(buffer, index[i]), line_at(buffer, index[j]), order, dot(index[i]), dot(index[j])))
          spare[out++] = index[j++];
        else
          spare[out++] = index[i++];
      }
      while (i < mid) spare[out++] = index[i++];
      while (j < hi) spare[out++] = index[j++];
    }
    std::copy(spare.begin() + first, spare.begin() + last, index.begin() + first);
  }
}

}  // namespace

std::vector<int> listing_order(const char* buffer, int count, char order) {
  std::vector<int> index(count > 0 ? count : 0);
  for (int k = 0; k < count; ++k) index[k] = k;
  // The exchange pass of dej_adresare_jako_prvni, on the indices.
  auto dir = [&](int k) { return is_dir_line(line_at(buffer, index[k])); };
  int i = 0, j = count - 1;
  while (i <= j) {
    if (dir(j) && !dir(i)) std::swap(index[i], index[j]);
    if (dir(i)) ++i;
    if (!dir(j)) --j;
  }
  bool lower = order >= 'a' && order <= 'z';
  char upper = lower ? static_cast<char>(order - 'a' + 'A') : order;
  if (upper != 'N' && upper != 'E' && upper != 'S' && upper != 'D') return index;  // scan order kept
  std::vector<int> spare(index.size()), dots;
  if (upper == 'E') {
    dots.resize(index.size());
    for (int k = 0; k < count; ++k) dots[k] = dot_of(line_at(buffer, k));
  }
  merge_sort(buffer, dots, index, spare, 0, i, upper == 'S' ? 'N' : order);
  merge_sort(buffer, dots, index, spare, i, count, order);
  return index;
}

void sort_listing(char* buffer, int count, char order) {
  if (count < 2) return;
  std::vector<int> index = listing_order(buffer, count, order);
  std::vector<char> sorted(static_cast<size_t>(count) * LISTING_LINE);
  for (int k = 0; k < count; ++k)
    std::memcpy(&sorted[static_cast<size_t>(k) * LISTING_LINE], line_at(buffer, index[k]), LISTING_LINE);
  std::memcpy(buffer, sorted.data(), sorted.size());
}

}  // namespace mirvo
