// setup.h — getting the link ready before a connection (report the port and
// cable, refuse what cannot work, ECP to EPP mode, terminal size, file
// buffer, this machine's description, CRC table); putting the port back at
// rest at every end of the program is rest.h's.
#pragma once

#include <cstdint>

#include "config/global.h"
#include "link/rest.h"

namespace mirvo {

// Terminal height and width for paging: 25 and 80 unless LINES and COLUMNS
// say otherwise.
extern int16_t page_length;
extern int16_t page_width;

// This computer as the other side and the user see it: machine "/" system
// (e.g. "x86_64/Linux"); empty when the system does not say.
extern char local_machine[PATH_BUF];

// Prints the port line (on a virtual cable: "Virtual cable: FILE (end E),
// in place of a parallel port"), the port type and cable lines, refuses through errexit the
// combinations that cannot work, switches an ECP port without adapter to EPP
// mode, reads LINES and COLUMNS, allocates file_buffer (errexit when not even
// 16384 bytes can be had), builds local_machine and the CRC table. Touches no
// register but the ECR.
void inicializace();

}  // namespace mirvo
