// errexit.cpp — the fatal exit.
#include "link/errexit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "link/front_end.h"
#include "link/rest.h"
#include "link/state.h"

namespace mirvo {

void errexit(const char* message) {
  front_end->before_exit(message);
  port_reset();
  front_end->leave_full_screen();
  std::printf("\n%s\n", message ? message : "An unknown error occurred.");
  if (original_path[0] && chdir(original_path) != 0) {
    // Nowhere better to go; the program ends anyway.
  }
  // Ended by a hang-up or termination signal: nobody is there to press
  // Return, and a signal that ends the program must not wait for a key.
  if (LEAVE_flag.load() == 0) {
    std::printf("Press Return to exit.\n");
    std::fflush(stdout);
    std::getchar();
  }
  std::exit(255);
}

}  // namespace mirvo
