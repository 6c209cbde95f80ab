// cfgopts.h — the generic, table-driven reader and rewriter of one section
// of a "name = value" configuration file. It knows nothing of particular
// settings: each program binds directive names to its variables in a table
// of config_item and hands that table in.
#pragma once

#include <cstdio>

namespace mirvo {

// Value types of a directive; 0 and anything above CT_STRING are invalid.
enum : int {
  CT_BYTE = 1,       // int8_t, read "%d" keeping the low 8 bits
  CT_BOOL = 2,       // int, 0 or 1: Yes/On/True/1 or No/Off/False/0, any case
  CT_SHORT = 3,      // int16_t
  CT_LONG = 4,       // int32_t
  CT_OCT_SHORT = 5,  // uint16_t, octal
  CT_OCT_LONG = 6,   // uint32_t, octal
  CT_HEX_SHORT = 7,  // uint16_t, hexadecimal
  CT_HEX_LONG = 8,   // uint32_t, hexadecimal
  CT_FLOAT = 9,      // float
  CT_DOUBLE = 10,    // double
  CT_CHAR = 11,      // char
  CT_STRING = 12,    // char buffer of at least 256 bytes
};

// One directive. A table is an array of these ended by an entry whose
// target is null. The rewriter changes only `written`.
// The values a directive takes beyond what its type reads, checked as the
// file is read: for the integer types the whole numbers from `low` to
// `high`, compared before the value is narrowed to its variable (a table
// that leaves them out, `low` above `high`, takes every value the type
// reads); for CT_CHAR the value's first character, one of `choices` (null:
// any first character, also that of an empty value).
struct config_item {
  const char* name;
  int type;
  void* target;
  unsigned char written;
  long long low = 1;
  long long high = 0;
  const char* choices = nullptr;
};

// Reads the directives of `section` (with its brackets, e.g. "[MIRVO]"; null
// reads the file from its first line) into the table's variables. Lines end
// in LF or CR LF. A line longer than 254 characters is never applied (one
// that begins with '[' still ends the section), so no value outgrows its
// variable.
// A value that does not convert whole to its type (a number with anything
// after it, an empty one, a yes/no setting spelt otherwise), or that lies
// outside the entry's range or choices, gets one warning line on the error
// stream (file, line, directive, value, what it must be), leaves its
// variable alone and is not counted. A name no entry has gets one warning
// line too (file, line, name, and the entry's name closest to it when one
// is within two letters); the line is ignored.
// Only a regular file is read: anything else (a FIFO, a device, a folder)
// is refused with one line on the error stream naming it and what it is,
// and -1 returned, without waiting on it or reading it.
// Returns the number of directives applied, 0 when the section is absent
// (also for a section no header line can name, see is_valid_section), -1
// when the file cannot be opened.
int input_config(const char* path, config_item* table, const char* section);

// Rewrites `section` of the file at `path` with the table's current values,
// keeping every other line (copied lines lose their leading blanks and tabs
// and keep their own line ends); creates the file when it is missing. The
// lines it writes take the line end of the section's header line; without
// a header, the one most copied lines have, else the one most lines have
// (LF in a new file), so that rewriting again changes nothing. The new
// content is built in a temporary file beside the file (beside its final
// target when `path` is a symbolic link, which stays a link) and renamed
// over it, so the file ends up either fully rewritten or exactly as it was.
// Lines of the section whose name no entry has are copied as they stand,
// so that a rewrite never loses what the reader did not understand.
// Returns the number of directive lines written, -1 when nothing could be
// written: a section no header line can name (see is_valid_section; its
// header would never be found again, and each rewrite would add a copy), no
// temporary file, an existing file that cannot be read, one that is no
// regular file (see config_file_kind; errno EISDIR for a folder, else
// EINVAL), or a failed write, sync or rename (the file is then unchanged);
// errno then says why.
int update_config(const char* path, config_item* table, const char* section);

// Writes one directive line "name = value" and the line end `eol` for
// `item` to `out` and marks it written. Returns 1, or 0 (writing nothing)
// for an invalid type.
int write_token(FILE* out, config_item* item, const char* eol = "\n");

}  // namespace mirvo
