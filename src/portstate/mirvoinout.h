// mirvoinout.h — the two port state tools, mirvoout and mirvoin, from one
// source: both read the port settings from mirvo.cfg and leave the port in
// the output (standard) or input (safe) state.
#pragma once

namespace mirvo {

enum class PortState {
  output,  // mirvoout: the port drives its data lines
  input,   // mirvoin: neither the port nor the adapter drives them
};

// On a real port the state lasts until the next program claims the port,
// and the tool says so.
//
// Runs the tool for `state` with the program's `argc`/`argv`: -h/--help,
// --version and a bad option are answered as next_option says; exactly one
// other argument names the configuration file. Returns the exit status: 0 once
// the port is set, 255 after an error message, with no register touched
// (also on a machine without a parallel port, unless $MIRVO_CABLE names a
// virtual cable).
int mirvoinout(int argc, char** argv, PortState state);

}  // namespace mirvo
