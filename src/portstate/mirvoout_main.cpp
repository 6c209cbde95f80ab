// mirvoout_main.cpp — puts the configured parallel port into its output state.
#include "portstate/mirvoinout.h"

int main(int argc, char** argv) { return mirvo::mirvoinout(argc, argv, mirvo::PortState::output); }
