// dialogue.cpp — mirvocfg's steps in order: configuration file, warnings,
// port list and choice, port test, adapter, cable, summary and rewrite.
#include "mirvocfg/dialogue.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "base/console.h"
#include "config/cfgopts.h"
#include "config/global.h"
#include "config/options.h"
#include "link/port.h"
#include "link/setup.h"
#include "mirvocfg/keys.h"

namespace mirvo {

namespace {

constexpr uint8_t DIRECTION_INPUT = 0x20;  // control bit 5: data lines in
constexpr uint8_t ECR_EPP = 0x80;
constexpr uint8_t ECR_MODE_ECP = 5;  // low four bits of an ECR in ECP mode

const char* const USAGE =
    "Usage: mirvocfg [configfile]\n"
    "Tests a parallel port and writes its settings into the configuration file\n"
    "(configfile, or the one the search finds).\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

const char* const WELCOME =
    "\nWelcome to MIRVO configuration program!\n"
    "---------------------------------------\n"
    "Since MIRVO works over parallel ports, this program will configure MIRVO\n"
    "according to chosen parallel port. Please read the following instructions\n"
    "carefully and when in doubt, consult MIRVO's documentation or author directly.\n";

const char* const DISCONNECT =
    "Please disconnect all peripherals and cables from all parallel (printer) ports\n"
    "of your computer before you proceed in the configuration program.\n"
    "If everything is disconnected, also stop the other programs that use the port\n"
    "(a printing service, another mirvo; lsof /dev/parport0 lists them),\n"
    "because they may distort results of my HW tests.\n";

const char* const ECP_LOCKED =
    "This port is in the ECP mode and can't be switched into the EPP mode.\n"
    "MIRVO cannot use this type of port for bidirectional transfers.\n"
    "However you may enter your BIOS setup and look for option of switching\n"
    "the mode of parallel port. If you find such an option, change it to ECP/EPP,\n"
    "EPP/SPP or similar and try to run this test again.\n";

const char* const BIDIRECTIONAL =
    "This parallel port seems to have bidirectional capability.\n\n"
    "For connecting this computer to Atari ST you need just MIRVO cable.\n"
    "For connecting with PC you may use either MIRVO or LapLink cable.\n"
    "Please note that MIRVO cable gives you twice the transfer speed compared\n"
    "to LapLink cable throughput.\n";

const char* const UNIDIRECTIONAL =
    "Unidirectional port detected. That means you will have to make\n"
    "and always use the TWINBOX HW adapter (described in documentation)\n"
    "which will emulate the bidirectional capability of your parallel port.\n"
    "When you want to connect to a PC, you may also use LapLink cable.\n";

const char* const LAPLINK_ONLY =
    "\nOK, but now you have to use LapLink cable only and you cannot connect this\n"
    "computer to an Atari ST.\n";

const char* const CABLES =
    "MIRVO is able to use two kinds of parallel cables for connecting two PC's:\n"
    "0 ... unidirectional LapLink cable (sold in every computer shop)\n"
    "1 ... MIRVO bidirectional cable (for the fastest transfer speed)\n"
    "Note that for connecting to an Atari ST you always have to use MIRVO cable (1)\n";

const char* const PORT_TYPE_NAMES[] = {
    "unidirectional/ECP unable to switch to EPP\n",
    "bidirectional/EPP\n",
    "ECP switched to EPP\n",
};

// Prints `text` followed by one line end.
void print_line(const char* text) { std::printf("%s\n", text); }

int lower_key(int key) { return key < 0 ? key : std::tolower(key); }

// Step 2: finds the configuration file (the search leaves its path in
// `found_path`) and reads it when present. Returns the path to use:
// `argument` (the command line's file, or null), taken whole, or the
// search's result.
const char* read_configuration(const char* program, const char* argument, char* found_path) {
  const char* path = found_path;
  int found = hledej_config(running_program(program).c_str(), found_path);
  if (argument != nullptr) {
    path = argument;
    found = file_exists(path);
  }
  if (found) {
    std::printf("Reading configuration file: %s\n", path);
    input_config(path, configs, MIRVO_SECTION);
  } else if (path[0] == '\0') {
    std::printf("Configuration file not found, and it cannot be created: %s.\n", NO_CONFIG_FOLDER);
  } else {
    std::printf("Configuration file not found.\nIt will be created at: %s\n", path);
  }
  return path;
}

// Steps 5 and 6: lists the ports and sets `print_port` to the chosen one.
// The list is the system's before any port is open.
void choose_port() {
  print_line("\nChecking hardware of this computer...\n");
  print_line("This machine is equipped with:");
  uint16_t table[3];
  read_bios_lpt_table(table);
  for (int i = 0; i < 3; i++) {
    if (table[i] != 0) std::printf("%d ... parallel port LPT%d (base address: %x)\n", i + 1, i + 1, table[i]);
  }
  if (table[0] == 0 && table[1] == 0 && table[2] == 0) EXIT(no_parallel_port_message().c_str());
  std::printf("\nEnter the number of parallel port you will use for MIRVO: ");
  int key = getche();
  std::printf("\n");
  if (key < '1' || key > '3') EXIT("Wrong parallel port number.");
  print_port = table[key - '1'];
  if (print_port == 0) EXIT("No such parallel port on this machine.");
}

// Step 8: the adapter, asked only for a port that failed the test.
void choose_adapter() {
  if (port_type != 0) {
    PCunidirect = 0;
    print_line(BIDIRECTIONAL);
    return;
  }
  PCunidirect = 1;
  print_line(UNIDIRECTIONAL);
  std::printf("Do you want to use your TWINBOX HW adapter and MIRVO cable? (Y/n): ");
  if (lower_key(getch()) == 'n') {
    PCunidirect = 0;
    print_line(LAPLINK_ONLY);
  }
}

// Step 9: the cable, asked only where both cables can work.
void choose_cable() {
  if (PCunidirect) {
    cable_type = 1;
  } else if (port_type == 0) {
    cable_type = 0;
  } else {
    print_line(CABLES);
    std::printf("Choose the parallel cable you want to use with MIRVO (0/1): ");
    int key = getche();
    std::printf("\n");
    if (key != '0' && key != '1') EXIT("Wrong parallel cable type.");
    cable_type = key - '0';
  }
}

// Step 10.
void print_summary() {
  print_line("\nNew settings are as follows:\n----------------------------");
  std::printf("Parallel port base address: %x\n", print_port);
  std::printf("Parallel port type: %s", PORT_TYPE_NAMES[port_type]);
  std::printf("Cable type: %s\n", cable_type != 0 ? "MIRVO bidirectional" : "LapLink");
  print_line(PCunidirect ? "TWINBOX HW parallel adapter has to be plugged into the parallel port"
                         : "Do not use TWINBOX HW parallel adapter");
}

// Step 11: rewrites the file on "y" (making the folders of the user's own
// file, `path` being the search's result when `searched`). A rewrite that
// fails leaves the file as it was and ends with status 1, so the user is
// not told it worked.
void offer_update(const char* path, bool searched) {
  std::printf("\nUpdate %s with these settings? (y/N): ", path);
  if (lower_key(getch()) != 'y') {
    print_line("\nConfiguration file unchanged. Bye!");
    return;
  }
  std::printf("\nUpdating MIRVO configuration file...");
  if ((searched && !file_exists(path) && make_config_folder(path) < 0) ||
      update_config(path, configs, MIRVO_SECTION) < 0) {
    EXIT("Failed! The configuration file could not be written; it is unchanged.");
  }
  std::printf("Done.\n");
}

}  // namespace

void EXIT(const char* message) {
  std::printf("\n%s\n", message);
  close_port();
  std::exit(1);
}

bool is_bidir(uint16_t base) {
  for (uint8_t value = 0x7F; value != 0; value >>= 1) {
    port_out(base + REG_DATA, value);
    if (port_in(base + REG_DATA) != value) return true;
  }
  return false;
}

int32_t test_port(uint16_t base) {
  const uint16_t control = base + REG_CONTROL;
  const uint16_t ecr = base + REG_ECR;
  const uint8_t kept = port_in(control);
  const uint8_t test_value = kept | DIRECTION_INPUT;

  port_out(control, test_value);
  bool passed = is_bidir(base);
  port_out(control, kept);
  if (passed) return 1;

  old_ecp_val = port_in(ecr);
  port_out(ecr, ECR_EPP);
  port_out(control, test_value);
  passed = is_bidir(base);
  port_out(control, kept);
  port_out(ecr, old_ecp_val);
  return passed ? 2 : 0;
}

int configure(int argc, char** argv) {
  // Before the screen is cleared: --help and a bad option leave it as it is.
  const char* argument = config_argument(argc, argv, "mirvocfg", USAGE);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  clear_screen();
  std::printf("MIRVOCFG version 3.01 - parallel port configuration for MIRVO\n");

  char found_path[PATH_BUF];
  const char* path = read_configuration(argv[0], argument, found_path);

  print_line(WELCOME);
  print_line(DISCONNECT);
  std::printf("Is everything disconnected from the parallel (printer) ports? (Y/n): ");
  if (lower_key(getch()) == 'n') EXIT("\nSo disconnect it and rerun mirvocfg.");
  std::printf("\n");

  choose_port();
  // Opened only now: a real port is reached through the chosen one.
  if (open_port('a', PortUser::test) != 0) std::exit(1);

  print_line("\nTesting parallel port...\n");
  port_type = test_port(static_cast<uint16_t>(print_port));
  if (port_type == 0 && (old_ecp_val & 0x0F) == ECR_MODE_ECP) print_line(ECP_LOCKED);

  choose_adapter();
  choose_cable();
  print_summary();
  offer_update(path, argument == nullptr);
  close_port();
  return 0;
}

}  // namespace mirvo
