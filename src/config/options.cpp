// options.cpp — the options every program shares and the messages for a
// bad command line.
#include "config/options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mirvo {

namespace {

constexpr int VERSION_OPTION = 0x100;  // beyond every short option character

}  // namespace

void bad_command_line(const char* problem, const char* usage) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n%s", problem, usage);
  std::exit(1);
}

int next_option(int argc, char** argv, const char* shorts, const char* program, const char* usage) {
  static const option longs[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, VERSION_OPTION},
      {nullptr, 0, nullptr, 0},
  };
  // "+": the options end at the first other argument; ":": a missing
  // argument is told apart from an unknown option; both are told here.
  const std::string all = std::string("+:h") + shorts;
  opterr = 0;
  int option = getopt_long(argc, argv, all.c_str(), longs, nullptr);
  switch (option) {
    case 'h':
      std::fputs(usage, stdout);
      std::exit(0);
    case VERSION_OPTION:
      std::printf("%s %s\n", program, MIRVO_VERSION);
      std::exit(0);
    case '?':
    case ':': {
      // A long option is named as written, without any "=value".
      std::string name;
      if (optopt != 0) {
        name = std::string("-") + static_cast<char>(optopt);
      } else {
        const char* word = argv[optind - 1];
        name.assign(word, std::strcspn(word, "="));
      }
      std::string problem = option == '?' ? "unknown option " + name : "option " + name + " needs an argument";
      bad_command_line(problem.c_str(), usage);
    }
    default:
      return option;
  }
}

const char* config_argument(int argc, char** argv, const char* program, const char* usage) {
  optind = 0;  // a fresh scan, also when called again in one process
  while (next_option(argc, argv, "", program, usage) != -1) {
  }
  return argc - optind == 1 ? argv[optind] : nullptr;
}

}  // namespace mirvo
