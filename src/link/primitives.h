// primitives.h — what everything above the link uses to talk to the other
// side: blocks, 16-bit words and 32-bit longs (most significant byte first),
// the server's wait for the client, and the user's break.
//
// The block routine is chosen by side (`client`) and FastRoutines; a time-out
// never comes back to the caller: it ends the program through errexit.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string>

#include "link/state.h"

namespace mirvo {

// Another end of the link in place of the port: when `link_stand_in` is
// set, blocks are read from and written to it, and waits for the other
// side's strobe return at once. A side fed from memory (fuzzing) so takes
// the very words, longs and strings it would take from a cable.
class LinkStandIn {
 public:
  virtual ~LinkStandIn() = default;
  virtual void read(uint8_t* block, int32_t n) = 0;
  virtual void write(const uint8_t* block, int32_t n) = 0;
};
extern LinkStandIn* link_stand_in;

// Fills block with n bytes from the other side.
void read_block(uint8_t* block, int32_t n);

// Sends n bytes to the other side.
void write_block(const uint8_t* block, int32_t n);

uint16_t read_word();
void write_word(uint16_t word);
uint32_t read_long();
void write_long(uint32_t value);

// Waits, without a time limit, until the other side's strobe reads `high`
// (1 raised, 0 released). On a real port: polling without pause for a short
// while, then in growing sleeps up to 100 ms. On the virtual cable: polling,
// then sleeping on the doorbell at most 1 ms at a time; about once a second
// it checks that the cable's path still names the file it holds and ends
// the program through errexit, saying so, when it does not. A break from the
// user, or a hang-up or termination at any time before (LEAVE_flag), ends
// the program with break_message(`what`), at once whether it came before or during
// the wait (at the latest within 100 ms). Only the server waits so.
void wait_for_strobe(int high, const char* what);

// Waits, without a time limit, until the other side raises its strobe (starts
// its next block). A break from the user ends the program.
void wait_for_client();

// 1 when an interrupt signal came since the last call, or the front end's
// user wants the work stopped (front_end->stop_wanted, link/front_end.h),
// else 0. The block loops ask it once per block.
int user_break();

// The handler of the interrupt, hang-up and termination signals: remembers
// the signal in INT_flag, and a hang-up or termination in LEAVE_flag and
// (the first one) in ending_signal too.
void catch_ctrl_c(int signal_number);

// What ends the program after a break in `what` (say "Waiting for client"):
// "<what> ended by SIGTERM." (or SIGHUP) when such a signal came
// (ending_signal), else "<what> interrupted by user."
std::string break_message(const char* what);

// Installs catch_ctrl_c for SIGINT, SIGHUP and SIGTERM.
void install_catch_ctrl_c();

}  // namespace mirvo
