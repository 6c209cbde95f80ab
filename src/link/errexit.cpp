// errexit.cpp — a minimal fatal exit: the message, then status 255.
#include "link/errexit.h"

#include <cstdio>
#include <cstdlib>

namespace mirvo {

void errexit(const char* message) {
  std::printf("%s\n", message);
  std::fflush(stdout);
  std::exit(255);
}

}  // namespace mirvo
