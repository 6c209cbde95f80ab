// cfgtext.h — the line level of configuration files that the reader and the
// rewriter share: taking lines off a stream whatever their length or bytes,
// recognising a section header and splitting "name = value".
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace mirvo {

// Longest line of the format, without its line end. Longer lines are never
// applied by the reader, so no value can outgrow a 256-byte target.
constexpr std::size_t CFG_LINE_MAX = 254;

// Reads the next line of `in` into `line` without its line end: a line feed,
// a carriage return and line feed, or the carriage returns that end the file.
// Takes the whole line whatever its length, NUL bytes included. When `end`
// is given it receives that line end ("\n", "\r\n", one or more "\r", or
// "" for a last line without one). Returns false when the file has ended (or
// failed; see ferror) before any byte.
bool read_cfg_line(std::FILE* in, std::string& line, std::string* end = nullptr);

// Index of the first character of `line` that is neither blank nor tab
// (line.size() when there is none).
std::size_t skip_blanks(const std::string& line);

// True when `section` can stand as a header line that reads back as
// itself: not null or empty (every line would begin with it), not starting
// with a blank or tab (those are skipped on reading), no carriage return or
// line feed.
bool is_valid_section(const char* section);

// True when `line`, after its leading blanks and tabs, begins with
// `section` (compared case-sensitively over the section's length).
bool is_section_header(const std::string& line, const char* section);

// Splits the directive text `text` in place. `*name` becomes the trimmed
// text before the first '=' (all of `text` when it has none). `*value`
// becomes null when nothing follows that '=' (or there is none), else the
// trimmed text after it up to the next '=' or carriage return.
void split_directive(char* text, char** name, char** value);

// Writes `line` from its first non-blank character on, then its own line
// end `end` when that is a whole one ("\n" or "\r\n"), else `eol` (a last
// line without one, or cut off after its carriage return).
void copy_cfg_line(std::FILE* out, const std::string& line, const std::string& end, const char* eol);

// Removes leading and trailing blanks and tabs in place; returns `text`
// (null for null).
char* trim(char* text);

// Cuts `text` at its first '#' or ';' in place; returns `text`.
char* strip_comment(char* text);

}  // namespace mirvo
