// viewer.cpp — paging text and listings on the console.
#include "client/viewer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/console.h"
#include "files/listing.h"
#include "link/setup.h"

namespace mirvo {

namespace {

constexpr int TAIL = LISTING_LINE - SIZE_OFFSET;  // size, date and time, line end

bool listing_line(const char* p) { return strnlen(p, LISTING_LINE) == LISTING_LINE; }

// Width of the name column: the longest name, at most what the page allows.
int name_column(const char* text) {
  int width = 0;
  for (const char* p = text; listing_line(p); p += LISTING_LINE) {
    int n = real_delka_jmena(p, 0);
    if (n > width) width = n;
  }
  if (width > page_width - TAIL) width = page_width - TAIL;
  return width < 1 ? 1 : width;
}

// Writes `row` made harmless for the terminal, its own line end kept, in
// one write: the console is unbuffered.
void write_row(std::string row) {
  bool ends = !row.empty() && row.back() == '\n';
  if (ends) row.pop_back();
  row = console_text(row);
  if (ends) row += '\n';
  std::fwrite(row.data(), 1, row.size(), stdout);
}

// Writes one row starting at `p`; returns where the next row starts.
const char* show_row(const char* p, int listing, int width) {
  if (listing && listing_line(p)) {
    // The name and the fields came from a disk, maybe the other side's: no
    // byte of them may act on the terminal, the line's own end excepted.
    std::string row(orez_jmeno(p, width), static_cast<size_t>(width));
    row.append(p + SIZE_OFFSET, TAIL);
    write_row(row);
    return p + LISTING_LINE;
  }
  const char* start = p;
  int columns = 0;
  while (*p) {
    char c = *p++;
    if (c == '\n' || ++columns >= page_width - 1) break;
  }
  write_row(std::string(start, p));
  return p;
}

}  // namespace

void view(const char* text, int listing) {
  if (!output_is_terminal()) {
    std::printf("%s\n", text);  // one write on the unbuffered console
    return;
  }
  int width = listing ? name_column(text) : 0;
  int rows = 0;
  const char* p = text;
  while (*p) {
    p = show_row(p, listing, width);
    if (*p == '\0') break;
    ++rows;
    if (page_length <= 0 || rows < page_length - 2) continue;
    std::fputs("..... more ..... [Return/Space/q]", stdout);
    std::fflush(stdout);
    int key = read_key();
    std::printf("\r%35s\r", "");
    if (key == 'q') return;
    rows = (key == '\r' || key == '\n') ? page_length - 2 : 0;
  }
  std::fflush(stdout);
}

}  // namespace mirvo
