// state.h — the program-wide state every part of the link consults: which
// side this is, the caught signals, and the connection under way.
#pragma once

#include <atomic>
#include <string>

namespace mirvo {

// 1 on the client, 0 on the server; set by the program entry.
extern int client;

// Set to 1 by the interrupt signal (and by hang-up and termination, which
// break a transfer the same way); read and cleared by user_break.
extern std::atomic<int> INT_flag;

// Set to 1 by a hang-up or termination signal and never cleared: the client
// leaves, as LQUIT does, at its next safe point.
extern std::atomic<int> LEAVE_flag;

// The first hang-up or termination signal that came (SIGHUP, SIGTERM), or 0:
// what ended a wait when it was not the user.
extern std::atomic<int> ending_signal;

// What a failed wait ends the program with while the client connects: the
// handshake sets it, and clears it once through. While it is set, a break
// (INT_flag) also ends the block routines' waits at once, and the program
// with break_message(interrupted), rather than after Timeout seconds.
struct ConnectFailure {
  std::string no_answer;    // no server answered
  const char* interrupted;  // what a break ends ("Connecting")
};
extern const ConnectFailure* connecting;

// True while connecting and a break has come: the block routines' waits
// then give up as on a time-out. The flag is left for check to read.
inline bool connect_broken() {
  return connecting != nullptr && INT_flag.load(std::memory_order_relaxed) != 0;
}

}  // namespace mirvo
