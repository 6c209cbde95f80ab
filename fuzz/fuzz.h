// fuzz.h — the entry functions of the fuzz targets. libFuzzer calls one of
// them per input (fuzz/entry.cpp); the ordinary test run replays the seed
// corpus and every kept regression input through the same functions. Each
// aborts when a property of the code under test fails; every other outcome
// of an input, however malformed, returns 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvo::fuzz {

// The configuration reader and rewriter: input = mode byte, section name
// up to the first line feed, then the file's text.
int config_input(const uint8_t* data, size_t size);

// The wildcard matcher: input = mode byte (bit 0: case-sensitive), then the
// template and the name separated by a zero byte.
int match_input(const uint8_t* data, size_t size);

// Either side fed from a peer: input = mode byte (bit 0 MirvoShell's screen,
// bits 1-2 what runs), then what the other end sends. Receiving: a
// parameter record and a counted string for the server, a counted listing
// and a file sequence for the client. Sending: the template up to a zero
// byte, then a parameter record and the receiver's answers. The server:
// command words and what follows them, in a root folder of its own.
int peer_input(const uint8_t* data, size_t size);

// Listing lines as the client shows them: input = mode byte, two bytes of
// page width, then the listing text.
int listing_input(const uint8_t* data, size_t size);

// Ends the process with `what` when `ok` is false: a property failed.
void require(bool ok, const char* what);

}  // namespace mirvo::fuzz
