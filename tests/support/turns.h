// turns.h — taking turns for the tests that move a lot of data over the
// virtual cable. Each keeps both ends spinning on the machine's cores; run
// side by side (ctest -j), two of them slow each other down many times
// over, so they hold a lock file in the temporary folder while they run.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace mirvo::testing {

// Holds the turn from construction to destruction (waiting for it first).
class Turn {
 public:
  Turn() {
    const char* tmp = std::getenv("TMPDIR");
    std::string lock = std::string(tmp ? tmp : "/tmp") + "/mirvo-heavy-tests.lock";
    fd_ = open(lock.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~Turn() {
    if (fd_ >= 0) close(fd_);
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

 private:
  int fd_;
};

}  // namespace mirvo::testing
