// mirvocfg_main.cpp — the hardware configuration program: tests a parallel
// port and writes its settings into mirvo.cfg.
#include "mirvocfg/dialogue.h"

int main(int argc, char** argv) { return mirvo::configure(argc, argv); }
