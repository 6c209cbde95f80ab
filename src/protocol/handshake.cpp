// handshake.cpp — the four-word connection handshake on either side.
#include "protocol/handshake.h"

#include <cstdio>
#include <string>

#include "config/global.h"
#include "link/errexit.h"
#include "link/clock.h"
#include "link/lines.h"
#include "link/primitives.h"
#include "protocol/words.h"

namespace mirvo {

namespace {

constexpr const char* WRONG_REVISION =
    "Other side uses different revision of MIRVO communication protocol.";

// The answer to M_HELLO_SERVER, in a fresh handshake and on a reconnect.
void answer_hello() {
  write_word(M_HELLO_CLIENT);
  if (read_word() != M_REVISION) {
    write_word(M_QUIT);
    errexit(WRONG_REVISION);
  }
  write_word(M_OK);
}

// What a client that got no answer is told: what happened, and what to do.
std::string no_server_message() {
  return "No server answered within " + std::to_string(time_out) + (time_out == 1 ? " second" : " seconds") +
         ".\nStart \"mirvo -s\" on the other computer first, then the client (the server waits out a client "
         "started before it).";
}

void client_side() {
  if (peer_strobe())
    errexit(
        "Server has NOT been started yet - or a problem occurred with parallel cable.\n"
        "Check your HW and MIRVO configuration, then start Server *BEFORE* Client.");
  // Until the server has answered, Ctrl-C ends the program at once, and a
  // silence means no server rather than one that stopped.
  const ConnectFailure failure{no_server_message(), "Connecting"};
  struct Connecting {
    explicit Connecting(const ConnectFailure* f) { connecting = f; }
    ~Connecting() { connecting = nullptr; }  // also when a harness throws from errexit
  };
  {
    Connecting until_answered(&failure);
    sleep_ms(200);
    write_word(M_HELLO_SERVER);
    if (read_word() != M_HELLO_CLIENT) errexit("Other side is not MIRVO Server");
  }
  write_word(M_REVISION);
  if (read_word() != M_OK) errexit(WRONG_REVISION);
}

void server_side() {
  // A client that ended while sending leaves its strobe raised; its next
  // start lowers it first, so wait that out rather than read garbage.
  wait_for_strobe(0, "Waiting for client startup");
  wait_for_client();
  if (read_word() != M_HELLO_SERVER) {
    write_word(M_QUIT);
    errexit("Other side is not MIRVO Client");
  }
  answer_hello();
}

}  // namespace

void client_server_handshaking(int side) {
  std::printf("\n[%s] Connecting... ", side ? "CLIENT" : "SERVER");
  std::fflush(stdout);
  set_input();
  strobe_low();
  if (side)
    client_side();
  else
    server_side();
  std::printf("OK\n\n");
}

void answer_reconnect() {
  answer_hello();
  std::printf("Client reconnected.\n");
}

}  // namespace mirvo
