// server_files.cpp — the server's side of moving files: receiving one file
// (M_PUT), sending what a template names (M_GET), deleting it (M_DEL).
#include <cstdio>
#include <string>

#include "base/console.h"
#include "config/global.h"
#include "files/tree.h"
#include "link/primitives.h"
#include "protocol/strings.h"
#include "protocol/words.h"
#include "server/server.h"

namespace mirvo {

int serve_file_command(uint16_t word) {
  char template_[PATH_BUF];
  switch (word) {
    case M_PUT:
      do_receive_file();
      return 1;
    case M_GET:
      // A refused template has stopped the client; nothing more to send.
      if (receive_string(template_, sizeof template_) == 0) do_send_files(template_);
      return 1;
    case M_DEL:
      if (receive_string(template_, sizeof template_) == 0) {
        std::string refused;
        int result = delete_files(template_, &refused);
        // The client learns only of a failure; the reason is told here.
        if (!refused.empty()) std::printf("%s\n", for_console(refused.c_str()).c_str());
        write_word(static_cast<uint16_t>(result));
      }
      return 1;
    default:
      return 0;
  }
}

}  // namespace mirvo
