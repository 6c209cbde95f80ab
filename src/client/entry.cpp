// entry.cpp — command line and configuration file of the main program.
#include "client/entry.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/console.h"
#include "link/primitives.h"

namespace mirvo {

char cfg_fname[CFG_FNAME_SIZE];
char remote_machine[PATH_BUF];
const char* const version_line = "Version 3.01 (compiled on " __DATE__ ")";

int config_file(const char* path, int write) {
  return write ? update_config(path, configs, MIRVO_SECTION)
               : input_config(path, configs, MIRVO_SECTION);
}

namespace {

[[noreturn]] void usage() {
  std::printf(
      "Usage:\nMIRVO [-s] [-f configfile] [-b batchfile]\n'-s' stands for MIRVO Server\n"
      "'-f configfile' points to MIRVO alternate configuration file\n"
      "'-b batchfile' points to MIRVO batch file\n\n");
  std::exit(1);
}

void copy_path(char* dst, const char* src) { std::snprintf(dst, PATH_BUF, "%s", src); }

// A name cut to fit would name another file, to be read, created or run.
const char* option_path(const char* arg) {
  if (std::strlen(arg) >= static_cast<size_t>(PATH_BUF)) usage();
  return arg;
}

// Keeps `path` in cfg_fname as an absolute path (as it is when the current
// folder cannot be read).
void keep_config_path(const char* path) {
  char cwd[PATH_MAX];
  if (path[0] == '/' || getcwd(cwd, sizeof cwd) == nullptr)
    std::snprintf(cfg_fname, sizeof cfg_fname, "%s", path);
  else
    std::snprintf(cfg_fname, sizeof cfg_fname, "%s/%s", cwd, path);
}

}  // namespace

int zpracovani_parametru(int argc, char** argv) {
  char path[PATH_BUF] = "";
  int found = hledej_config(running_program(argv[0]).c_str(), path);
  const char* batch = nullptr;

  opterr = 0;  // the usage text says all there is to say
  int option;
  // "+": the options end at the first file name, as on every system; the
  // names after it are sent as they are, even one that begins with "-".
  while ((option = getopt(argc, argv, "+sf:b:")) != -1) {
    switch (option) {
      case 's':
        client = 0;
        break;
      case 'f':
        copy_path(path, option_path(optarg));
        found = file_exists(path);
        break;
      case 'b':
        batch = option_path(optarg);
        break;
      default:
        usage();
    }
  }

  if (found) {
    std::printf("Configuration file used: %s\n", for_console(path).c_str());
    int result = config_file(path, 0);
    if (dirbuf_lines < 1) dirbuf_lines = 1;
    if (time_out < 1) time_out = 1;
    if (!client) shell = 0;
    if (result < 0)
      std::printf("Error while reading/processing the config file.\n\n");
    else
      std::printf("(valid directives found: %d)\n\n", result);
  } else {
    std::printf("Configuration file not found.\nIt's being created: %s\n\n", for_console(path).c_str());
    config_file(path, 1);
  }
  if (batch != nullptr) copy_path(autoexec, batch);
  keep_config_path(path);
  return optind;
}

}  // namespace mirvo
