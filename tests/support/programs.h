// programs.h — helpers for tests that run the built programs as a user
// would: a temporary folder, a virtual cable file with the hardware a case
// needs, keys on standard input, and the register trace afterwards.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "process.h"

namespace mirvo::testing {

// One end of the virtual cable, as stored in the cable file.
struct CableEnd {
  uint8_t data = 0x00;
  uint8_t control = 0x04;
  uint8_t ecr = 0xFF;  // 0x15 for a fresh ECP port
  uint8_t latch = 0x00;
  uint8_t kind = 1;     // 0 unidirectional, 1 bidirectional, 2 ECP
  uint8_t twinbox = 0;  // 1: a TWINBOX adapter is plugged in
  uint16_t base = 0x378;
};

constexpr int CABLE_SIZE = 4096;
constexpr int END_A = 64;
constexpr int END_B = 128;

// Writes a cable file: `wiring` 0 LapLink, 1 MIRVO cable; ends a and b.
inline void write_cable(const std::string& path, uint8_t wiring, const CableEnd& a, const CableEnd& b) {
  std::string file(CABLE_SIZE, '\0');
  std::memcpy(&file[0], "MIRVOCAB", 8);
  file[8] = 1;
  file[12] = static_cast<char>(wiring);
  for (auto [offset, end] : {std::pair{END_A, &a}, std::pair{END_B, &b}}) {
    file[offset + 0] = static_cast<char>(end->data);
    file[offset + 1] = static_cast<char>(end->control);
    file[offset + 2] = static_cast<char>(end->ecr);
    file[offset + 3] = static_cast<char>(end->latch);
    file[offset + 4] = static_cast<char>(end->kind);
    file[offset + 5] = static_cast<char>(end->twinbox);
    file[offset + 6] = static_cast<char>(end->base & 0xFF);
    file[offset + 7] = static_cast<char>(end->base >> 8);
  }
  write_file(path, file);
}

// Reads end a (`offset` END_A) or b (END_B) back from a cable file.
inline CableEnd read_cable_end(const std::string& path, int offset) {
  std::string file = read_file(path);
  CableEnd end;
  if (file.size() != CABLE_SIZE) return end;
  auto byte = [&](int i) { return static_cast<uint8_t>(file[offset + i]); };
  end.data = byte(0);
  end.control = byte(1);
  end.ecr = byte(2);
  end.latch = byte(3);
  end.kind = byte(4);
  end.twinbox = byte(5);
  end.base = static_cast<uint16_t>(byte(6) | byte(7) << 8);
  return end;
}

// One register access of the trace.
struct Access {
  std::string op;  // "in" or "out"
  unsigned address;
  unsigned value;
  bool operator==(const Access&) const = default;
};

// Parses "in 37a 24; out 37a 4" (the form the tests write expectations in)
// or the trace file's lines: operation, address and value in hexadecimal.
inline std::vector<Access> parse_accesses(std::string text) {
  for (char& c : text) {
    if (c == ';') c = '\n';
  }
  std::vector<Access> list;
  std::istringstream in(text);
  std::string op, address, value;
  while (in >> op >> address >> value) {
    list.push_back({op, static_cast<unsigned>(std::stoul(address, nullptr, 16)),
                    static_cast<unsigned>(std::stoul(value, nullptr, 16))});
  }
  return list;
}

inline std::string describe(const std::vector<Access>& list) {
  std::string text;
  char item[32];
  for (const Access& a : list) {
    std::snprintf(item, sizeof item, "%s%s %x %x", text.empty() ? "" : "; ", a.op.c_str(), a.address, a.value);
    text += item;
  }
  return text;
}

// Puts the built program `name` into `dir` as a hard link, or a copy where
// the folders lie on different file systems. Returns whether it is there.
inline bool place_program(const std::string& name, const std::string& dir) {
  const std::string built = std::string(MIRVO_BUILD_DIR) + "/" + name, placed = dir + "/" + name;
  std::error_code failed;
  if (link(built.c_str(), placed.c_str()) == 0) return true;
  return std::filesystem::copy_file(built, placed, failed);
}

struct Result {
  int status = -1;  // exit status, or -1 when the program did not end by itself
  std::string out;  // everything written to standard output and error
};

// Runs the built program `name` in folder `dir` with `args`, the bytes of
// `keys` as standard input, and `env` added to the environment (an empty
// value removes a variable; MIRVODIR and MIRVO_CABLE_END are removed unless
// given). The program runs from a hard link (or copy) of it in `dir`, so
// that its own folder is the current one and no other is searched.
inline Result run_program(const std::string& name, const std::string& dir, const std::vector<std::string>& args,
                       const std::string& keys, std::vector<std::pair<std::string, std::string>> env) {
  const std::string link = dir + "/" + name;
  if (!path_exists(link) && !place_program(name, dir)) return {};
  write_file(dir + "/.keys", keys);
  env.insert(env.begin(), {{"MIRVODIR", ""}, {"MIRVO_CABLE_END", ""}});
  std::vector<std::string> argv{name};
  argv.insert(argv.end(), args.begin(), args.end());
  Process p = spawn(argv, dir, env, dir + "/.keys", dir + "/.out");
  Result run;
  run.status = wait_for(p, 30);
  run.out = p.output();
  return run;
}

// Runs `body` in a forked child as run_program runs a program, for a
// program's main function that needs state this test process set up (such
// as where the port discovery looks). The child ends with body's result, or
// earlier through exit.
template <typename Body>
Result run_in_child(const std::string& dir, const std::string& keys,
                    std::vector<std::pair<std::string, std::string>> env, Body body) {
  write_file(dir + "/.keys", keys);
  env.insert(env.begin(), {{"MIRVODIR", ""}, {"MIRVO_CABLE_END", ""}});
  std::fflush(stdout);
  Process p;
  p.output_path = dir + "/.out";
  p.pid = fork();
  if (p.pid == 0) {
    enter_child(dir, env, dir + "/.keys", p.output_path);
    std::exit(body());
  }
  Result run;
  run.status = wait_for(p, 30);
  run.out = p.output();
  return run;
}

// The lines of the "[MIRVO]" section of a configuration file, in order.
inline std::vector<std::string> mirvo_section(const std::string& path) {
  std::istringstream in(read_file(path));
  std::vector<std::string> lines;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') inside = line == "[MIRVO]";
    if (inside) lines.push_back(line);
  }
  return lines;
}

}  // namespace mirvo::testing
