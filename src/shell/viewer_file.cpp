// viewer_file.cpp — the internal viewer's side of the file: the one-block
// cache, finding line starts, counting lines, building a display line and
// searching both ways, exact or in any case. The file is never loaded
// whole; scans go block by block with memchr, memmem and counts, so a large
// file costs about what reading it costs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string_view>
#include <vector>

#include "link/buffers.h"
#include "shell/names.h"
#include "shell/viewer.h"

namespace mirvo {

int64_t EndPos = 0;
int64_t pocetradku = 1;
int64_t pocetstran = 1;
int64_t poslstrana = 0;
int64_t LastPagePos = 0;
int tab_size = 8;

namespace {

int fdd = -1;        // the open file
int64_t pgbuf = -1;  // the block in the cache, -1 for none

// The cache holding block `block`: read on a change of block, the part past
// the file's end (or past what a failing read delivered) filled with newlines.
const uint8_t* cached_block(int64_t block) {
  if (block != pgbuf) {
    const size_t length = buffer_len;
    const off_t start = static_cast<off_t>(block) * buffer_len;
    size_t have = 0;
    while (fdd >= 0 && have < length) {
      ssize_t n = pread(fdd, block_buffer + have, length - have, start + have);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      have += n;
    }
    std::memset(block_buffer + have, '\n', length - have);
    pgbuf = block;
  }
  return block_buffer;
}

// Offset of the first `byte` in [from, to), or -1.
int64_t first_byte(uint8_t byte, int64_t from, int64_t to) {
  while (from < to) {
    const int64_t at = from % buffer_len;
    const int64_t n = std::min<int64_t>(to - from, buffer_len - at);
    const uint8_t* block = cached_block(from / buffer_len);
    const void* hit = std::memchr(block + at, byte, n);
    if (hit != nullptr) return from + (static_cast<const uint8_t*>(hit) - (block + at));
    from += n;
  }
  return -1;
}

// Offset of the last newline in [from, to), or -1.
int64_t last_newline(int64_t from, int64_t to) {
  while (to > from) {
    const int64_t block_start = (to - 1) / buffer_len * buffer_len;
    const int64_t lo = std::max(from, block_start);
    const uint8_t* block = cached_block(block_start / buffer_len);
    const void* hit = memrchr(block + (lo - block_start), '\n', to - lo);
    if (hit != nullptr) return block_start + (static_cast<const uint8_t*>(hit) - block);
    to = lo;
  }
  return -1;
}

// Newlines in [from, to).
int64_t count_newlines(int64_t from, int64_t to) {
  int64_t count = 0;
  while (from < to) {
    const int64_t at = from % buffer_len;
    const int64_t n = std::min<int64_t>(to - from, buffer_len - at);
    const uint8_t* p = cached_block(from / buffer_len) + at;
    const uint8_t* end = p + n;
    while ((p = static_cast<const uint8_t*>(std::memchr(p, '\n', end - p))) != nullptr) {
      ++count;
      ++p;
    }
    from += n;
  }
  return count;
}

// One character of a line as the screen shows it.
struct Glyph {
  enum Kind { END, TAB, SHOWN } kind = END;
  char bytes[4] = {};  // what to draw
  int size = 0;        // bytes in `bytes`
  int cells = 0;       // screen columns taken
  int length = 0;      // bytes the character takes in the file
};

Glyph unknown(int length) {
  Glyph g;
  g.kind = Glyph::SHOWN;
  g.bytes[0] = '?';
  g.size = 1;
  g.cells = 1;
  g.length = length;
  return g;
}

// The character at `at`; `first` tells whether nothing is shown before it
// (a combining mark there has nothing to join).
Glyph next_glyph(int64_t at, bool first) {
  const int c = soubor(at);
  Glyph g;
  if (c == '\n' || (c == '\r' && soubor(at + 1) == '\n')) return g;
  g.length = 1;
  if (c == '\t') {
    g.kind = Glyph::TAB;
    return g;
  }
  if (c < 0x80) {
    if (is_control(c)) return unknown(1);
    g.kind = Glyph::SHOWN;
    g.bytes[0] = static_cast<char>(c);
    g.size = g.cells = 1;
    return g;
  }
  if (MB_CUR_MAX <= 1) return unknown(1);
  char raw[4];
  int have = 0;
  for (; have < 4 && (have == 0 || at + have < EndPos); ++have) raw[have] = static_cast<char>(soubor(at + have));
  char32_t code = 0;
  const size_t length = utf8_decode(std::string_view(raw, have), 0, &code);
  if (length == 0) return unknown(1);
  if (is_control(code)) return unknown(length);
  const int cells = wcwidth(static_cast<wchar_t>(code));
  if (cells < 0 || (cells == 0 && first)) return unknown(length);
  g.kind = Glyph::SHOWN;
  std::memcpy(g.bytes, raw, length);
  g.size = g.length = static_cast<int>(length);
  g.cells = cells;
  return g;
}

}  // namespace

int view_open(const char* name) {
  view_close();
  // Not blocking on a pipe with no writer: only a regular file is viewed.
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    return error;
  }
  if (block_buffer == nullptr || block_buffer_size < static_cast<size_t>(buffer_len)) allocate_buffers();
  fdd = fd;
  pgbuf = -1;
  EndPos = st.st_size;
  pocetradku = pocetstran = 1;
  poslstrana = LastPagePos = 0;
  return 0;
}

void view_close() {
  if (fdd >= 0) close(fdd);
  fdd = -1;
  pgbuf = -1;
}

int soubor(int64_t position) {
  if (position < 0 || position >= EndPos) return '\n';
  return cached_block(position / buffer_len)[position % buffer_len];
}

int64_t findprevnl(int64_t position) {
  if (position <= 0) return 0;
  int64_t at = last_newline(0, std::min(position - 1, EndPos));
  return at < 0 ? 0 : at + 1;
}

int64_t findnextnl(int64_t position) {
  if (position >= EndPos) return position;
  int64_t at = first_byte('\n', position, EndPos);
  return at < 0 ? position : at + 1;
}

void count_pages(int page_rows) {
  const int64_t page = std::max(page_rows, 1);
  pocetstran = pocetradku / page + (pocetradku % page != 0 ? 1 : 0);
  poslstrana = std::max<int64_t>(pocetradku - page, 0);
  LastPagePos = EndPos;
  for (int64_t i = 0; i < page && LastPagePos > 0; ++i) LastPagePos = findprevnl(LastPagePos);
}

void spocitej(int page_rows) {
  // A newline as the file's last byte ends the last line; it starts none.
  pocetradku = 1 + (EndPos >= 2 ? count_newlines(0, EndPos - 1) : 0);
  count_pages(page_rows);
}

std::string ctiradek(int64_t position, int start_ch, int columns) {
  std::string line;
  int64_t at = position;
  for (int skipped = 0; skipped < start_ch; ++skipped) {
    Glyph g = next_glyph(at, true);
    if (g.kind == Glyph::END) return line;
    at += g.length;
  }
  const int limit = columns - 1;  // the last screen column is never written
  for (int column = 0; column < limit;) {
    Glyph g = next_glyph(at, column == 0);
    if (g.kind == Glyph::END) break;
    if (g.kind == Glyph::TAB) {
      const int stop = (column / tab_size + 1) * tab_size;
      line.append(std::min(stop, limit) - column, ' ');
      column = stop;
    } else {
      if (column + g.cells > limit) break;
      line.append(g.bytes, g.size);
      column += g.cells;
    }
    at += g.length;
  }
  return line;
}

int64_t line_start(int64_t target, int64_t line, int64_t position) {
  if (target <= 0) return 0;
  int64_t at = position;
  for (; line > target; --line) at = findprevnl(at);
  // Forward: whole blocks are counted at once and skipped while the target
  // lies beyond them; a newline as the file's last byte starts no line.
  int64_t wanted = target - line;
  for (int64_t from = at; wanted > 0 && from < EndPos - 1;) {
    const int64_t offset = from % buffer_len;
    const int64_t n = std::min<int64_t>(EndPos - 1 - from, buffer_len - offset);
    const int64_t here = count_newlines(from, from + n);
    const uint8_t* p = cached_block(from / buffer_len) + offset;
    if (here < wanted) {
      wanted -= here;
      if (here > 0) at = last_newline(from, from + n) + 1;
      from += n;
      continue;
    }
    for (const uint8_t* hit = p; wanted > 0; --wanted) {
      hit = static_cast<const uint8_t*>(std::memchr(hit, '\n', p + n - hit)) + 1;
      at = from + (hit - p);
    }
  }
  return at;
}

namespace {

// A search text made ready for scanning.
struct Needle {
  std::string text;
  bool any_case = false;
  std::vector<char32_t> folded;  // any case: the text's characters, folded
  uint8_t first[2] = {};         // the bytes a match can start with
  int firsts = 1;
  int64_t span = 0;  // the most bytes of the file a match can take
};

// The character at `p` (of which `avail` bytes can be read) folded for a
// search in any case, its length in `*length`. A byte that starts no
// character counts as itself, apart from every character.
char32_t folded_char(const uint8_t* p, int64_t avail, int* length) {
  *length = 1;
  if (p[0] < 0x80) return p[0] >= 'A' && p[0] <= 'Z' ? p[0] + ('a' - 'A') : p[0];
  if (MB_CUR_MAX > 1) {
    char32_t code = 0;
    const size_t n = utf8_decode(std::string_view(reinterpret_cast<const char*>(p), std::min<int64_t>(avail, 4)), 0, &code);
    if (n > 0) {
      *length = static_cast<int>(n);
      return static_cast<char32_t>(std::towlower(static_cast<wint_t>(code)));
    }
  }
  return 0x110000 + p[0];
}

// The first byte of the UTF-8 form of `code`.
uint8_t utf8_lead(char32_t code) {
  if (code < 0x80) return static_cast<uint8_t>(code);
  if (code < 0x800) return static_cast<uint8_t>(0xC0 | (code >> 6));
  if (code < 0x10000) return static_cast<uint8_t>(0xE0 | (code >> 12));
  return static_cast<uint8_t>(0xF0 | (code >> 18));
}

Needle make_needle(const std::string& text, bool any_case) {
  Needle n;
  n.text = text;
  n.any_case = any_case;
  n.first[0] = static_cast<uint8_t>(text[0]);
  n.span = static_cast<int64_t>(text.size());
  if (!any_case) return n;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
  for (int64_t at = 0, size = n.span; at < size;) {
    int length = 1;
    n.folded.push_back(folded_char(p + at, size - at, &length));
    at += length;
  }
  // A character of the file matches when it folds as the text's does: it
  // starts as the text's first character does in lower or upper case (a
  // rare one whose other case starts with another byte is not looked for).
  const char32_t c = n.folded[0];
  if (c < 0x110000) {
    n.first[0] = utf8_lead(c);
    n.first[1] = utf8_lead(c < 0x80 ? (c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c)
                                    : static_cast<char32_t>(std::towupper(static_cast<wint_t>(c))));
    n.firsts = n.first[1] == n.first[0] ? 1 : 2;
  }
  n.span = static_cast<int64_t>(n.folded.size()) * (MB_CUR_MAX > 1 ? 4 : 1);
  return n;
}

// Whether the needle matches at `p`, where `avail` bytes can be read.
bool matches_at(const Needle& n, const uint8_t* p, int64_t avail) {
  if (!n.any_case) return avail >= n.span && std::memcmp(p, n.text.data(), n.span) == 0;
  for (char32_t c : n.folded) {
    int length = 1;
    if (avail <= 0 || folded_char(p, avail, &length) != c) return false;
    p += length;
    avail -= length;
  }
  return true;
}

// The first (or, `backward`, the last) offset in [lo, hi) of `base`, which
// holds `end` bytes, where the needle matches; -1 when none does. The
// starts are found with memchr (memrchr back), one run for each byte a
// match can start with, the nearer hit tried first.
int64_t scan(const Needle& n, const uint8_t* base, int64_t lo, int64_t hi, int64_t end, bool backward) {
  if (lo >= hi) return -1;
  if (!backward && !n.any_case) {
    // Every occurrence inside [lo, hi + length - 1) starts before hi.
    const void* hit = memmem(base + lo, std::min(end, hi + n.span - 1) - lo, n.text.data(), n.span);
    return hit == nullptr ? -1 : static_cast<const uint8_t*>(hit) - base;
  }
  const int64_t none = backward ? lo - 1 : hi;
  // The next start byte `i` from `from` on (forward) or before it (back).
  auto hit = [&](int i, int64_t from) -> int64_t {
    const void* h = backward ? memrchr(base + lo, n.first[i], from - lo) : std::memchr(base + from, n.first[i], hi - from);
    return h == nullptr ? none : static_cast<const uint8_t*>(h) - base;
  };
  const int64_t from = backward ? hi : lo;
  int64_t next[2] = {hit(0, from), n.firsts > 1 ? hit(1, from) : none};
  for (;;) {
    const int i = backward ? next[1] > next[0] : next[1] < next[0];
    const int64_t at = next[i];
    if (at == none) return -1;
    if (matches_at(n, base + at, end - at)) return at;
    next[i] = hit(i, backward ? at : at + 1);
  }
}

// The file's bytes [from, to) in `out`, read block by block through the
// cache, the highest block first when `high_first` (so that the lowest one
// stays in the cache).
void gather(int64_t from, int64_t to, std::vector<uint8_t>* out, bool high_first) {
  out->resize(to - from);
  const int64_t first = from / buffer_len, last = (to - 1) / buffer_len;
  for (int64_t i = 0; i <= last - first; ++i) {
    const int64_t block = high_first ? last - i : first + i;
    const int64_t lo = std::max(from, block * buffer_len), hi = std::min(to, (block + 1) * buffer_len);
    std::memcpy(out->data() + (lo - from), cached_block(block) + (lo - block * buffer_len), hi - lo);
  }
}

// The first (or, `backward`, the last) offset in [from, to) where the
// needle matches the file; -1 when it matches nowhere there. A match may
// run on past `to`. Each block is scanned in the cache; the starts whose
// match could reach into the next block are tried in a small copy of the
// bytes on both sides of the boundary.
int64_t find_in_file(const Needle& n, int64_t from, int64_t to, bool backward) {
  to = std::min(to, EndPos);
  std::vector<uint8_t> window;
  // The window of starts [lo, hi) near the end of the block ending at `end`.
  auto edge = [&](int64_t lo, int64_t hi) -> int64_t {
    if (lo >= hi) return -1;
    const int64_t window_end = std::min(hi + n.span - 1, EndPos);
    gather(lo, window_end, &window, backward);
    const int64_t at = scan(n, window.data(), 0, hi - lo, window_end - lo, backward);
    return at < 0 ? -1 : lo + at;
  };
  while (from < to) {
    const int64_t block_start = (backward ? to - 1 : from) / buffer_len * buffer_len;
    const int64_t block_end = std::min<int64_t>(block_start + buffer_len, EndPos);
    const int64_t lo = std::max(from, block_start), hi = std::min(to, block_end);
    const int64_t inner = std::max(lo, std::min(hi, block_end - n.span + 1));  // starts from here on need the edge
    int64_t at = backward ? edge(inner, hi) : -1;
    if (at < 0) {
      at = scan(n, cached_block(block_start / buffer_len), lo - block_start, inner - block_start, block_end - block_start,
                backward);
      if (at >= 0) at += block_start;
    }
    if (at < 0 && !backward) at = edge(inner, hi);
    if (at >= 0) return at;
    if (backward)
      to = lo;
    else
      from = hi;
  }
  return -1;
}

// The line holding the byte at `at`, counted from line `line` starting at
// `position` or from the file's start, whichever is nearer.
FoundLine line_of(int64_t at, int64_t line, int64_t position) {
  FoundLine found;
  const int64_t newline = last_newline(0, at);
  found.offset = newline < 0 ? 0 : newline + 1;
  if (found.offset >= position)
    found.line = line + count_newlines(position, found.offset);
  else if (found.offset < position - found.offset)
    found.line = count_newlines(0, found.offset);
  else
    found.line = line - count_newlines(found.offset, position);
  return found;
}

bool searchable(const std::string& text) { return !text.empty() && text.find('\n') == std::string::npos; }

}  // namespace

FoundLine find_string(const std::string& text, int64_t line, int64_t position) {
  if (!searchable(text)) return FoundLine{};
  const int64_t at = find_in_file(make_needle(text, false), position, EndPos, false);
  return at < 0 ? FoundLine{} : line_of(at, line, position);
}

FoundLine search_text(const std::string& text, bool backward, bool any_case, int64_t line, int64_t position) {
  if (!searchable(text)) return FoundLine{};
  const Needle n = make_needle(text, any_case);
  // The lines after this one start at `after`: none when it is the last.
  const int64_t next = findnextnl(position);
  const int64_t after = next > position ? next : EndPos;
  const int64_t split = backward ? position : after;
  int64_t at = backward ? find_in_file(n, 0, split, true) : find_in_file(n, split, EndPos, false);
  bool wrapped = false;
  if (at < 0) {
    wrapped = true;
    at = backward ? find_in_file(n, split, EndPos, true) : find_in_file(n, 0, split, false);
  }
  if (at < 0) return FoundLine{};
  FoundLine found = line_of(at, line, position);
  found.wrapped = wrapped;
  return found;
}

}  // namespace mirvo
