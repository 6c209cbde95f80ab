// setup.cpp — link setup and reset.
#include "link/setup.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/crc32.h"
#include "link/buffers.h"
#include "link/errexit.h"
#include "link/lines.h"
#include "link/port.h"
#include "link/rest.h"

namespace mirvo {

// Prepares the link once, before a connection: it reports the configured port and cable, ends the
// program on a pairing that cannot work, and only then switches the port's mode and fills the
// globals that later code reads. The helpers share their settings and results through globals, so
// the order of the calls in inicializace matters.
int16_t page_length = 25;
int16_t page_width = 80;
char local_machine[PATH_BUF];

namespace {

constexpr size_t SMALL_FILE_BUFFER = 16384;

const char* port_type_name() {
  switch (port_type) {
    case 0: return "unidirectional/ECP unable to switch to EPP\n";
    case 1: return "bidirectional/EPP\n";
    case 2: return "ECP switched to EPP\n";
    default: return "\n";  // names nothing, but the line still ends
  }
}

// The adapter is tested before port_type, so a MIRVO cable with the adapter passes even on port
// type 0. A LapLink cable without the adapter passes silently.
void check_combination() {
  if (cable_type != 0) {
    if (PCunidirect)
      std::printf("TWINBOX HW parallel adapter has to be plugged-in.\n");
    else if (port_type != 0)
      std::printf("No HW adapter - MIRVO cable is enough.\n");
    else
      errexit("Bidirectional routines on unidirectional port? Never!\n"
              "Run mirvocfg in order to correct your MIRVO setup.");
  } else if (PCunidirect) {
    errexit("TWINBOX HW parallel adapter and LapLink parallel cable? Bad idea!\n"
            "Choose either TWINBOX adapter or LapLink cable - run mirvocfg.");
  }
}

void read_terminal_size() {
  if (const char* lines = std::getenv("LINES")) page_length = static_cast<int16_t>(std::atoi(lines));
  if (const char* columns = std::getenv("COLUMNS")) page_width = static_cast<int16_t>(std::atoi(columns));
}

// The block and listing buffers are not this one's: they follow the
// transfer settings and come with allocate_buffers.
void allocate_file_buffer() {
  // Freeing first lets a repeated call replace the buffer; on null it does nothing.
  std::free(file_buffer);
  // The cast reads the count as 0 to 255: a stored -56 counts as 200.
  size_t wanted = size_t{static_cast<uint8_t>(filebuffers)} * static_cast<size_t>(buffer_len);
  // malloc(0) may return a non-null pointer to no usable space, so a zero size goes to the
  // fallback below.
  file_buffer = wanted ? static_cast<char*>(std::malloc(wanted)) : nullptr;
  file_buffer_size = wanted;
  if (!file_buffer) {
    file_buffer = static_cast<char*>(std::malloc(SMALL_FILE_BUFFER));
    file_buffer_size = SMALL_FILE_BUFFER;
  }
  if (!file_buffer) {
    file_buffer_size = 0;
    errexit("Fatal error with allocating file buffer!");
  }
}

void describe_machine() {
  utsname id;
  if (uname(&id) == 0)
    std::snprintf(local_machine, sizeof local_machine, "%s/%s", id.machine, id.sysname);
  else
    local_machine[0] = '\0';
}

}  // namespace

void inicializace() {
  // An empty path marks a start folder that could not be read.
  if (!getcwd(original_path, sizeof original_path)) original_path[0] = '\0';
  // A virtual cable has no port at an address: name the file instead.
  const std::string cable = virtual_cable_line();
  if (!cable.empty())
    std::printf("%s\n", cable.c_str());
  else
    std::printf("Parallel port base address: %x\n", static_cast<unsigned>(print_port));
  // No newline here, since each name brings its own.
  std::printf("Parallel port type: %s", port_type_name());
  std::printf("Cable type: %s\n", cable_type != 0 ? "MIRVO bidirectional" : "LapLink");
  // Comes after the report, so the user sees the refused settings, and before the ECR is changed.
  check_combination();
  switch_ecp_to_epp();
  read_terminal_size();
  allocate_file_buffer();
  describe_machine();
  init_CRC32();
}

}  // namespace mirvo
