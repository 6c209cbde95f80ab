// strings.h — counted strings, the one way any text crosses the link, and
// the parameter record by which the client imposes its transfer settings on
// the server.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvo {

// The most a counted string carries, its zero byte included: the largest
// length word.
constexpr size_t MAX_COUNTED_STRING = 0xFFFF;

// Sends a zero-terminated text as a counted string: its length with the
// zero, the receiver's echo of it, then the bytes. Ends the program when the
// text is null or the echo differs (peer out of step, or a text longer than
// 65534 characters, or a receiver that refuses it).
void send_string(const char* text);

// Reads a counted string into `buffer`, which holds `capacity` bytes, and
// zero-terminates it. A string that does not fit is refused by echoing a
// different length, which makes the sender stop; nothing is then written.
// A length of 0 (a text too long for the length word, whose sender stops at
// the echo) brings no text either. Returns 0 when the text arrived, -1 when
// none did.
int receive_string(char* buffer, size_t capacity);

// receive_string for a side that cannot go on without the text: a refused
// string ends the program (its sender has stopped already).
void receive_string_or_exit(char* buffer, size_t capacity);

// Client side: sends M_PARS and the record built from the current settings,
// then resizes the working buffers.
void send_parameters();

// Server side, after M_PARS was read: reads the record and adopts it, then
// resizes the working buffers. A record with an unusable block length or
// listing size is read in full and then refused with a message; the
// previous settings stay.
// Returns 0 when adopted, -1 when refused.
int receive_parameters();

// The limits a received parameter record must keep.
constexpr uint32_t MAX_BLOCK_LEN = 16u * 1024 * 1024;
constexpr uint32_t MAX_DIRECTORY_LINES = 32767;  // DirectoryLines is 16 bits, signed

}  // namespace mirvo
