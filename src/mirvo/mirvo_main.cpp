// mirvo_main.cpp — the main program: client by default, server with -s.
#include <unistd.h>

#include <cstdio>

#include "base/console.h"
#include "client/entry.h"
#include "link/errexit.h"
#include "link/port.h"
#include "link/primitives.h"
#include "link/setup.h"
#include "mirvo/session.h"
#include "protocol/handshake.h"
#include "server/server.h"

using namespace mirvo;

int main(int argc, char** argv) {
  // Before the screen is cleared: --help and a bad option leave it as it is.
  int first = read_command_line(argc, argv);
  clear_screen();
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  install_catch_ctrl_c();
  INT_flag = 0;
  std::printf("MIRVO - file transfer over a parallel cable\n%s\n\n", version_line);

  read_configuration(argv[0]);
  if (open_port(client ? 'a' : 'b') < 0) errexit("The parallel port cannot be used.");
  inicializace();
  client_server_handshaking(client);
  int status = 0;
  if (client)
    status = run_client(argc - first, argv + first);
  else
    do_server();

  port_reset();
  if (chdir(original_path) != 0) std::printf("Cannot return to %s\n", for_console(original_path).c_str());
  close_port();
  return status;
}
