// primitives.cpp — block, word and long transfer, the wait for the client
// and the break flag.
#include "link/primitives.h"

#include <algorithm>
#include <csignal>
#include <ctime>
#include <string>

#include "config/global.h"
#include "link/block.h"
#include "link/clock.h"
#include "link/errexit.h"
#include "link/fast.h"
#include "link/front_end.h"
#include "link/lines.h"
#include "link/vcable_regs.h"

namespace mirvo {

LinkStandIn* link_stand_in = nullptr;

namespace {

// How long a wait without time limit polls before it sleeps, and its sleeps.
constexpr int64_t POLL_WITHOUT_PAUSE_NS = 20'000'000;
constexpr uint32_t FIRST_SLEEP_MS = 1;
constexpr uint32_t LONGEST_SLEEP_MS = 100;

// The other side fell silent mid-session: say so plainly, then the advice
// for a side that is only slow.
constexpr const char* TIMEOUT_MESSAGE =
    "The other computer stopped answering: it may have been stopped or disconnected.\n"
    "Timeout. Please increase Timeout value in MIRVO config file.";

// A break ends a wait; so does a hang-up or termination at any later wait,
// after a transfer under way took the break for itself.
bool wait_broken() { return user_break() != 0 || LEAVE_flag.load() != 0; }

// A block read over a cable cut short may hold zeros that never crossed it:
// the cut is the error then, whatever the routine returned.
void check(int result) {
  if (held_cable && cable_cut_short.load(std::memory_order_relaxed)) errexit(held_cable->trouble(false).c_str());
  if (connecting != nullptr) {
    if (INT_flag.load() != 0) errexit(break_message(connecting->interrupted).c_str());
    if (result < 0) errexit(connecting->no_answer.c_str());
  }
  if (result < 0) errexit(TIMEOUT_MESSAGE);
}

// How often a wait on the virtual cable looks whether its path still names
// the file this program holds.
constexpr int64_t PATH_CHECK_NS = 1'000'000'000;

// How long one sleep of a wait lasts while nobody holds the cable's other end.
constexpr int ALONE_NAP_MS = 200;

// wait_for_strobe on the virtual cable, whose reads sleep on the doorbell
// by themselves once the other side is silent. Once a second the wait looks
// whether its path still names the file held, and whether anybody holds the
// other end: while nobody does, it sleeps until a program opens the file.
void wait_on_cable(int high, const char* what) {
  int64_t next_check = fast_clock_ns() + PATH_CHECK_NS;
  for (;;) {
    for (int k = 0; k < 32; ++k) {
      if (peer_strobe() == high) return;
    }
    if (wait_broken()) errexit(break_message(what).c_str());
    if (fast_clock_ns() < next_check) continue;
    for (;;) {
      const std::string why = held_cable->trouble(true);
      if (!why.empty()) errexit(why.c_str());
      next_check = fast_clock_ns() + PATH_CHECK_NS;
      VirtualCable::Alone a;
      do {
        a = held_cable->nap_while_alone(ALONE_NAP_MS);
        if (wait_broken()) errexit(break_message(what).c_str());
        if (peer_strobe() == high) return;  // a program that writes without holding its end
      } while (a == VirtualCable::Alone::slept && fast_clock_ns() < next_check);
      if (a != VirtualCable::Alone::slept) break;
    }
  }
}

}  // namespace

void read_block(uint8_t* block, int32_t n) {
  if (link_stand_in)
    link_stand_in->read(block, n);
  else if (client)
    check(_assembler ? fast_client_read_block(block, n) : client_read_block(block, n));
  else
    check(_assembler ? fast_server_read_block(block, n) : server_read_block(block, n));
}

void write_block(const uint8_t* block, int32_t n) {
  if (link_stand_in)
    link_stand_in->write(block, n);
  else if (client)
    check(_assembler ? fast_client_write_block(block, n) : client_write_block(block, n));
  else
    check(_assembler ? fast_server_write_block(block, n) : server_write_block(block, n));
}

uint16_t read_word() {
  uint8_t b[2];
  read_block(b, 2);
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

void write_word(uint16_t word) {
  const uint8_t b[2] = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
  write_block(b, 2);
}

uint32_t read_long() {
  uint8_t b[4];
  read_block(b, 4);
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

void write_long(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  write_block(b, 4);
}

void wait_for_strobe(int high, const char* what) {
  if (link_stand_in || peer_strobe() == high) return;
  if (held_cable) return wait_on_cable(high, what);
  // Poll without pause first: the other side comes within microseconds when
  // it only had to open its next file or read its next command. The coarse
  // clock is read every few dozen polls; it moves in milliseconds.
  const int64_t poll_until = fast_clock_ns() + POLL_WITHOUT_PAUSE_NS;
  do {
    for (int k = 0; k < 32; ++k) {
      if (peer_strobe() == high) return;
    }
    if (wait_broken()) errexit(break_message(what).c_str());
  } while (fast_clock_ns() < poll_until);
  // Then sleep, twice as long each time, so that an idle wait costs next to
  // nothing while a late answer waits at most about as long again as it
  // took. The interrupt signal cuts a sleep short, so a break is noticed at
  // once; one that slips in just before a sleep waits out that sleep.
  for (uint32_t sleep = FIRST_SLEEP_MS;; sleep = std::min(2 * sleep, LONGEST_SLEEP_MS)) {
    if (peer_strobe() == high) return;
    const timespec pause{0, static_cast<long>(sleep) * 1000000};
    nanosleep(&pause, nullptr);
    if (wait_broken()) errexit(break_message(what).c_str());
  }
}

void wait_for_client() { wait_for_strobe(1, "Waiting for client"); }

std::string break_message(const char* what) {
  int signal_number = ending_signal.load();
  if (signal_number == 0) return std::string(what) + " interrupted by user.";
  return std::string(what) + " ended by " + (signal_number == SIGHUP ? "SIGHUP" : "SIGTERM") + ".";
}

int user_break() {
  // The interrupt signal is the break; there is no portable way to read a
  // held modifier-key chord from a terminal.
  if (INT_flag.exchange(0) != 0) return 1;
  return front_end->stop_wanted();
}

void catch_ctrl_c(int signal_number) {
  if (signal_number != SIGINT) {
    int none = 0;
    ending_signal.compare_exchange_strong(none, signal_number);
    LEAVE_flag.store(1);
  }
  INT_flag.store(1);
}

void install_catch_ctrl_c() {
  struct sigaction action {};
  action.sa_handler = catch_ctrl_c;
  sigemptyset(&action.sa_mask);
  // Stays installed; reads resume after a break (the prompt's read waits
  // for the signals itself).
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGHUP, SIGTERM}) sigaction(signal_number, &action, nullptr);
}

}  // namespace mirvo
