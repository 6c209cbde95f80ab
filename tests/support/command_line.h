// command_line.h — the command-line cases every program answers alike:
// -h/--help, --version and bad options, each run as a real process, once
// with its two output streams apart and once on a terminal, where clearing
// the screen would show.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "programs.h"
#include "terminal.h"

namespace mirvo::testing {

struct CommandLineRun {
  int status = -1;
  std::string out, err, terminal;  // standard output, error; all of it on a terminal
};

// Runs the built `program` with `args` in `dir`, with no configuration file
// in reach and no port touched before the options are read.
inline CommandLineRun run_command_line(const std::string& program, const std::string& dir,
                                       const std::vector<std::string>& args) {
  CommandLineRun run;
  if (!path_exists(dir + "/" + program) && !place_program(program, dir)) return run;
  std::vector<std::string> argv{dir + "/" + program};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::vector<std::pair<std::string, std::string>> env{{"MIRVODIR", dir}, {"MIRVO_CABLE", dir + "/none"}};
  std::fflush(stdout);
  Process p;
  p.pid = fork();
  if (p.pid == 0) {
    enter_child(dir, env, "", dir + "/.out");
    int err = open((dir + "/.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0) _exit(121);
    dup2(err, 2);
    exec_args(argv);
  }
  run.status = wait_for(p, 30);
  run.out = read_file(dir + "/.out");
  run.err = read_file(dir + "/.err");
  Terminal terminal;
  if (terminal.ok()) {
    Process t = spawn_on_terminal(argv, dir, env, "", dir + "/.term", terminal);
    wait_for(t, 30);
    terminal.finish();
    run.terminal = t.output();
  }
  return run;
}

// The table every program must pass; `needs_argument` is one of its own
// options that takes an argument (empty when it has none).
inline void check_common_options(const std::string& program, const std::string& needs_argument) {
  ScratchDir dir;
  CommandLineRun help = run_command_line(program, dir.path(), {"--help"});
  ASSERT_EQ(help.status, 0) << help.out << help.err;
  ASSERT_TRUE(help.out.starts_with("Usage:")) << help.out;
  const std::string usage = help.out;

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  std::vector<Case> cases = {
      {{"-h"}, 0, usage, ""},
      {{"--help"}, 0, usage, ""},
      {{"--help", "-x"}, 0, usage, ""},
      {{"--version"}, 0, program + " 3.01\n", ""},
      {{"--vers"}, 0, program + " 3.01\n", ""},
      {{"-x"}, 1, "", "unknown option -x\n" + usage},
      {{"-x", "--help"}, 1, "", "unknown option -x\n" + usage},
      {{"--bogus"}, 1, "", "unknown option --bogus\n" + usage},
      {{"--bogus=3"}, 1, "", "unknown option --bogus\n" + usage},
  };
  if (!needs_argument.empty()) {
    cases.push_back({{needs_argument}, 1, "", "option " + needs_argument + " needs an argument\n" + usage});
  }
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    CommandLineRun run = run_command_line(program, dir.path(), c.args);
    EXPECT_EQ(run.status, c.status) << program << " " << line;
    EXPECT_EQ(run.out, c.out) << program << " " << line;
    EXPECT_EQ(run.err, c.err) << program << " " << line;
    EXPECT_FALSE(contains(run.terminal, "\033[2J")) << program << " " << line << ": the screen was cleared";
    EXPECT_TRUE(contains(run.terminal, c.status == 0 ? c.out : c.err.substr(0, c.err.find('\n'))))
        << program << " " << line << ": " << run.terminal;
    EXPECT_FALSE(path_exists(dir / "mirvo.cfg")) << program << " " << line << ": nothing is created";
  }
}

}  // namespace mirvo::testing
