// server.cpp — the server's command loop.
#include "server/server.h"

#include <cstdio>

#include "base/console.h"
#include "config/global.h"
#include "files/dirops.h"
#include "files/leftovers.h"
#include "files/listing.h"
#include "files/paths.h"
#include "link/buffers.h"
#include "link/primitives.h"
#include "link/setup.h"
#include "protocol/handshake.h"
#include "protocol/strings.h"
#include "protocol/words.h"

namespace mirvo {

namespace {

// Each command's strings go into these; a refused string (too long) has
// stopped its sender, so the command is dropped and the loop waits for the
// next client.
char text[PATH_BUF];
char second[PATH_BUF];

void change_directory() {
  if (receive_string(text, sizeof text) < 0) return;
  int ok = change_dir(text, second);
  write_word(ok ? M_OK : M_ERR);
  send_string(second);
}

void make_dir() {
  if (receive_string(text, sizeof text) < 0) return;
  write_word(make_directory(text) == 0 ? M_OK : M_ERR);
}

void rename_file() {
  if (receive_string(text, sizeof text) < 0) return;
  if (receive_string(second, sizeof second) < 0) return;
  write_word(rename_entry(text, second) == 0 ? 0 : 0xFFFF);
}

// A client may ask for a listing before it sent any parameter record.
void ensure_buffers() {
  if (dir_buffer == nullptr) allocate_buffers();
}

void send_listing() {
  if (receive_string(text, sizeof text) < 0) return;
  ensure_buffers();
  // A folder that cannot be opened lists nothing, not the last listing
  // again: a client would take that for what the folder holds.
  dir_buffer[0] = '\0';
  // A listing that outgrew one counted string would stop both programs, so
  // a large DirectoryLines lists only as many entries as fit.
  list_dir(text, dir_buffer, dir_buffer_size < MAX_COUNTED_STRING ? dir_buffer_size : MAX_COUNTED_STRING);
  send_string(dir_buffer);
}

void send_drives() {
  ensure_buffers();
  list_drives(dir_buffer, dir_buffer_size);
  send_string(dir_buffer);
}

}  // namespace

void do_server() {
  std::printf("\n                            File transfer server\n\n");
  for (;;) {
    wait_for_client();
    uint16_t word = read_word();
    switch (word) {
      case M_PARS:
        receive_parameters();
        break;
      case M_QUIT:
        std::printf("QUIT command received\n");
        return;
      case M_LQUIT:
        clear_screen();
        std::printf("LQUIT command received, Server will wait for another connection...\n");
        client_server_handshaking(0);
        break;
      case M_HELLO_SERVER:
        answer_reconnect();
        break;
      case M_PWD:
        send_string(get_cwd(text, sizeof text));
        break;
      case M_CD:
        change_directory();
        break;
      case M_MD:
        make_dir();
        break;
      case M_ENDPUT:
        leftovers_sequence_end();  // the next put cleans its folders again
        break;
      case M_DIR:
        send_listing();
        break;
      case M_DRV:
        send_drives();
        break;
      case M_REN:
        rename_file();
        break;
      case M_GETINFO:
        send_string(local_machine);
        break;
      default:
        if (!serve_file_command(word)) std::printf("Unrecognized command\n");
    }
  }
}

}  // namespace mirvo
