// prompt_client.h — an interactive client of a Bench whose standard input
// is a pipe the test keeps open and types into, so that the client waits
// at its prompt (or in a watch) until told otherwise; in a session of its
// own, without a terminal, so that a signal reaches only it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "bench.h"
#include "programs.h"
#include "terminal.h"

namespace mirvo::testing {

class PromptClient {
 public:
  explicit PromptClient(Bench& bench) {
    std::string fifo = bench.path("typed");
    mkfifo(fifo.c_str(), 0600);
    hold_ = open(fifo.c_str(), O_RDWR);
    process = spawn_in_session({mirvo_program()}, bench.client_dir(), bench.env(bench.client_cfg()), fifo,
                               bench.path("prompt.out"), nullptr);
  }
  ~PromptClient() {
    close(hold_);
    stop(process);
  }
  void type(const std::string& text) { EXPECT_EQ(write(hold_, text.data(), text.size()), ssize_t(text.size())); }
  bool shows(const std::string& text, double seconds = 10) {
    return wait_until([&] { return contains(process.output(), text); }, seconds);
  }

  Process process;

 private:
  int hold_ = -1;
};

}  // namespace mirvo::testing
