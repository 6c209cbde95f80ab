// session.cpp — the client's connection, from the parameter record to the
// end of the interactive part.
#include "mirvo/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "client/entry.h"
#include "client/interpreter.h"
#include "client/name_check.h"
#include "config/global.h"
#include "files/outcome.h"
#include "files/tree.h"
#include "link/primitives.h"
#include "protocol/strings.h"
#include "protocol/words.h"
#include "shell/shell.h"

namespace mirvo {

namespace {

// Runs the autoexec or -b batch file. Returns 0 when a command in it ended
// the connection, else 1.
int run_autoexec() {
  if (autoexec[0] == '\0') return 1;
  struct stat st;
  if (stat(autoexec, &st) != 0) {
    std::printf("Autoexec file '%s' not found.\n", autoexec);
    sleep(2);
    return 1;
  }
  FILE* batch = std::fopen(autoexec, "rb");
  if (batch == nullptr) return 1;  // there but unreadable: skipped
  int goes_on = do_client(0, batch);
  std::fclose(batch);
  return goes_on;
}

}  // namespace

int run_client(int count, char** files) {
  send_parameters();
  write_word(M_GETINFO);
  receive_string_or_exit(remote_machine, sizeof remote_machine);
  int goes_on = run_autoexec();
  // A failed batch command is told by the status, whatever follows it.
  int status = batch_failures > 0 ? EXIT_FAILED : 0;
  if (!goes_on) return status;
  if (count > 0) {
    // Drop files: sent up to the first that did not arrive, then the
    // connection ends; a hang-up or termination leaves the server waiting.
    int result = 0;
    for (int i = 0; i < count && result == 0; ++i) {
      outcome_reset();
      result = outcome_result(put_files(files[i]));
    }
    write_word(afterdrop && !LEAVE_flag.load() ? M_QUIT : M_LQUIT);
    return result < 0 ? EXIT_FAILED : status;
  }
  if (shell) {
    // The full screen needs a terminal on both ends; commands piped in or
    // output taken away go to the interpreter.
    if (isatty(0) && isatty(1)) {
      do_shell();
      return status;
    }
    std::printf("MirvoShell needs a terminal; using the command interpreter.\n");
  }
  do_client(0, nullptr);
  return status;
}

}  // namespace mirvo
