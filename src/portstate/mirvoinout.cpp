// mirvoinout.cpp — shared code of mirvoout and mirvoin: read the port
// settings, then the register sequence of the chosen state.
#include "portstate/mirvoinout.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "config/cfgopts.h"
#include "config/global.h"
#include "config/options.h"
#include "link/lines.h"
#include "link/port.h"
#include "link/setup.h"

namespace mirvo {

namespace {

constexpr uint32_t PORT_NOT_GIVEN = static_cast<uint32_t>(-1);
constexpr int32_t TYPE_NOT_GIVEN = -1;
constexpr uint8_t ECR_EPP = 0x80;
constexpr int FATAL = 255;

const char* const OUTPUT_USAGE =
    "Usage: mirvoout [configfile]\n"
    "Puts the configured parallel port into its output (standard) state.\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

const char* const INPUT_USAGE =
    "Usage: mirvoin [configfile]\n"
    "Puts the configured parallel port into its input (safe) state.\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

// Reads the settings from the configuration file (`argument`, or the one
// the search finds for `program`) and shows them. Returns 0, or FATAL after
// the error message.
int read_port_settings(const char* program, const char* argument) {
  char found_path[PATH_BUF];
  const char* path = found_path;
  int found = hledej_config(running_program(program).c_str(), found_path);
  if (argument != nullptr) {
    path = argument;
    found = file_exists(path);
  }
  if (!found) {
    std::printf("Fatal error - can't find MIRVO config file.\n");
    return FATAL;
  }
  std::printf("Configuration file used: %s\n", path);

  print_port = PORT_NOT_GIVEN;
  port_type = TYPE_NOT_GIVEN;
  if (input_config(path, configs, MIRVO_SECTION) <= 0) {
    std::printf("Error while reading/processing the config file.\n\n");
    return FATAL;
  }
  if (print_port == PORT_NOT_GIVEN || port_type == TYPE_NOT_GIVEN) {
    std::printf("Invalid MIRVO configuration file. Please run mirvocfg to update it.\n");
    return FATAL;
  }

  std::printf("Parallel port base address: $%x\n", print_port);
  std::printf("Parallel port type: %s\n", port_type != 0 ? "bidirectional" : "unidirectional");
  if (PCunidirect) std::printf("Using TWINBOX HW parallel adapter\n");
  return 0;
}

// An ECP port is switched to EPP mode around the direction change, unless
// the adapter does the switching.
bool uses_epp_switch() { return port_type == 2 && !PCunidirect; }

void set_output_state() {
  if (uses_epp_switch()) {
    old_ecp_val = port_in(ecr_reg());
    port_out(ecr_reg(), ECR_EPP);
  }
  if (cable_type != 0) set_output();
  if (uses_epp_switch()) port_out(ecr_reg(), old_ecp_val);
  std::printf("Parallel port is set to output (standard) state.\n");
  strobe_low();
}

// The ECR is left in EPP mode: the port must stay able to let go of its lines.
void set_input_state() {
  if (uses_epp_switch()) port_out(ecr_reg(), ECR_EPP);
  if (cable_type != 0) set_input();
  std::printf("Parallel port is set to input (safe) state.\n");
  strobe_low();
}

}  // namespace

int mirvoinout(int argc, char** argv, PortState state) {
  const bool out = state == PortState::output;
  const char* argument =
      config_argument(argc, argv, out ? "mirvoout" : "mirvoin", out ? OUTPUT_USAGE : INPUT_USAGE);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::printf(state == PortState::output ? "MIRVOOUT version 3.01 - MIRVO parallel port to output state\n"
                                         : "MIRVOIN version 3.01 - MIRVO parallel port to input state\n");
  if (read_port_settings(argv[0], argument) != 0) return FATAL;
  if (open_port('a', PortUser::state) != 0) return FATAL;
  // The address above is the configured one; a cable stands in for it.
  const std::string cable = virtual_cable_line();
  if (!cable.empty()) std::printf("%s\n", cable.c_str());
  if (state == PortState::output) {
    set_output_state();
  } else {
    set_input_state();
  }
  // The system gives a real port a fresh state at the next claim.
  if (real_port_open()) std::printf("The port keeps this state until the next program claims it.\n");
  close_port();
  return 0;
}

}  // namespace mirvo
