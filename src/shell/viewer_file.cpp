// viewer_file.cpp — the internal viewer's side of the file: the one-block
// cache, finding line starts, counting lines, building a display line and
// searching. The file is never loaded whole; scans go block by block with
// memchr, so a large file costs about what reading it costs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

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

FoundLine find_string(const std::string& text, int64_t line, int64_t position) {
  FoundLine found;
  if (text.empty() || text.find('\n') != std::string::npos) return found;
  const int64_t length = static_cast<int64_t>(text.size());
  for (int64_t from = position; from + length <= EndPos;) {
    const int64_t at = first_byte(static_cast<uint8_t>(text[0]), from, EndPos - length + 1);
    if (at < 0) break;
    int64_t i = 1;
    while (i < length && soubor(at + i) == static_cast<uint8_t>(text[i])) ++i;
    if (i == length) {
      // The text holds no newline, so the match lies within one line.
      int64_t start = last_newline(position, at);
      found.offset = start < 0 ? position : start + 1;
      found.line = line + count_newlines(position, found.offset);
      return found;
    }
    from = at + 1;
  }
  return found;
}

}  // namespace mirvo
