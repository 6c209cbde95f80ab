// server_files.cpp — the server's side of moving files (M_PUT, M_GET,
// M_DEL). The file transfer is not built yet; until it is, these words are
// not served.
#include "protocol/server.h"

namespace mirvo {

int serve_file_command(uint16_t) { return 0; }

}  // namespace mirvo
