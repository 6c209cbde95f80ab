// entry.cpp — command line and configuration file of the main program.
#include "client/entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/console.h"
#include "config/options.h"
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

const char* const USAGE =
    "Usage:\nMIRVO [-s] [-f configfile] [-b batchfile] [file ...]\n'-s' stands for MIRVO Server\n"
    "'-f configfile' points to MIRVO alternate configuration file\n"
    "'-b batchfile' points to MIRVO batch file\n"
    "'file ...' are sent to the Server after connecting\n"
    "'-h' or '--help' shows this text, '--version' the version\n\n";

// What the command line asked for, kept for the configuration step.
char option_config[PATH_BUF];  // -f, or empty
const char* option_batch;      // -b, or null

void copy_path(char* dst, const char* src) { std::snprintf(dst, PATH_BUF, "%s", src); }

// A name cut to fit would name another file, to be read, created or run.
const char* option_path(int option, const char* arg) {
  if (std::strlen(arg) >= static_cast<size_t>(PATH_BUF)) {
    std::string problem = std::string("the file name after -") + static_cast<char>(option) + " is too long";
    bad_command_line(problem.c_str(), USAGE);
  }
  return arg;
}

// A batch file named on the command line that cannot be read ends the
// program before it connects: nothing it was to do would be done.
const char* readable_batch(const char* path) {
  struct stat st;
  int why = stat(path, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : access(path, R_OK) != 0 ? errno : 0;
  if (why != 0) {
    std::string problem = std::string("The batch file ") + for_console(path) + " cannot be read: " + std::strerror(why);
    bad_command_line(problem.c_str(), "");
  }
  return path;
}

// Keeps `path` in cfg_fname as an absolute path (as it is when the current
// folder cannot be read, and "" for no file at all).
void keep_config_path(const char* path) {
  char cwd[PATH_MAX];
  if (path[0] == '/' || path[0] == '\0' || getcwd(cwd, sizeof cwd) == nullptr)
    std::snprintf(cfg_fname, sizeof cfg_fname, "%s", path);
  else
    std::snprintf(cfg_fname, sizeof cfg_fname, "%s/%s", cwd, path);
}

}  // namespace

int read_command_line(int argc, char** argv) {
  option_config[0] = '\0';
  option_batch = nullptr;
  optind = 0;  // a fresh scan, also when called again in one process
  int option;
  while ((option = next_option(argc, argv, "sf:b:", "mirvo", USAGE)) != -1) {
    switch (option) {
      case 's': client = 0; break;
      case 'f': copy_path(option_config, option_path(option, optarg)); break;
      case 'b': option_batch = readable_batch(option_path(option, optarg)); break;
    }
  }
  return optind;
}

void read_configuration(const char* program) {
  char path[PATH_BUF] = "";
  int found = hledej_config(running_program(program).c_str(), path);
  if (option_config[0] != '\0') {
    copy_path(path, option_config);
    found = file_exists(path);
  }

  keep_config_path(path);  // the messages name the file in use as SAVE will
  if (found) {
    std::printf("Configuration file used: %s\n", for_console(cfg_fname).c_str());
    int result = config_file(path, 0);
    if (dirbuf_lines < 1) dirbuf_lines = 1;
    if (time_out < 1) time_out = 1;
    if (!client) shell = 0;
    if (result < 0)
      std::printf("Error while reading/processing the config file.\n\n");
    else
      std::printf("(valid directives found: %d)\n\n", result);
  } else {
    std::printf("Configuration file not found.\n");
    // The search names the user's own file, whose folder may be missing
    // yet; a file named by -f is made only where its folder is.
    const bool searched = option_config[0] == '\0';
    if (searched && path[0] == '\0') {
      std::printf("It could not be created: %s.\nThe default settings are used.\n\n", NO_CONFIG_FOLDER);
    } else if ((searched && make_config_folder(path) < 0) || config_file(path, 1) < 0) {
      const int why = errno;
      std::printf("It could not be created: %s (%s)\nThe default settings are used.\n\n",
                  for_console(cfg_fname).c_str(), std::strerror(why));
    } else {
      std::printf("It's being created: %s\n\n", for_console(cfg_fname).c_str());
    }
  }
  if (option_batch != nullptr) copy_path(autoexec, option_batch);
}

int zpracovani_parametru(int argc, char** argv) {
  int first = read_command_line(argc, argv);
  read_configuration(argv[0]);
  return first;
}

}  // namespace mirvo
