// handshake_limit.h — the bare handshake limit of this machine, the yardstick
// of the benchmarks: two processes passing one byte per strobe phase through
// a shared file mapping and nothing else; and the small helpers the
// benchmarks share (core pinning, a clock, a fresh cable file).
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace mirvo::bench {

// Keeps the two ends on different cores, so that neither waits for the
// other to be scheduled on its own core.
inline void pin(int side) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(side % std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)), &set);
  sched_setaffinity(0, sizeof set, &set);
}

// Seconds on a steady clock.
inline double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A fresh cable file at `path` (wiring 1 MIRVO cable, 0 LapLink) with both
// ends at rest.
inline void write_cable(const std::string& path, int wiring) {
  std::vector<uint8_t> file(4096, 0);
  std::memcpy(file.data(), "MIRVOCAB", 8);
  file[8] = 1;
  file[12] = static_cast<uint8_t>(wiring);
  for (size_t at : {64, 128}) {
    file[at + 0] = wiring ? 0x00 : 0x10;  // strobe released, as the handshake leaves it
    file[at + 1] = 0x04;
    file[at + 2] = 0xFF;
    file[at + 4] = 1;
    file[at + 6] = 0x78;
    file[at + 7] = 0x03;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

// Bytes per second over `phases` phases in a cable file made in `folder`:
// the writer stores the byte and flips its strobe, the reader takes the byte
// and flips its own.
inline double handshake_limit(const std::string& folder, long phases) {
  std::string path = folder + "/bare";
  write_cable(path, 1);
  int fd = open(path.c_str(), O_RDWR);
  auto* map = static_cast<uint8_t*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  auto cell = [&](size_t at) { return std::atomic_ref<uint8_t>(map[at]); };
  std::atomic_ref<uint8_t>(map[65]).store(0);
  std::atomic_ref<uint8_t>(map[129]).store(0);
  std::fflush(nullptr);
  int pid = fork();
  if (pid == 0) {  // reader
    pin(1);
    uint8_t sum = 0;
    for (long i = 0; i < phases; ++i) {
      uint8_t level = static_cast<uint8_t>((i + 1) & 1);
      while (cell(65).load(std::memory_order_acquire) != level) {
      }
      sum = static_cast<uint8_t>(sum + cell(64).load(std::memory_order_relaxed));
      cell(129).store(level, std::memory_order_release);
    }
    _exit(sum == 0xFF ? 3 : 0);
  }
  pin(0);
  double t0 = now();
  for (long i = 0; i < phases; ++i) {
    uint8_t level = static_cast<uint8_t>((i + 1) & 1);
    cell(64).store(static_cast<uint8_t>(i), std::memory_order_relaxed);
    cell(65).store(level, std::memory_order_release);
    while (cell(129).load(std::memory_order_acquire) != level) {
    }
  }
  double t = now() - t0;
  waitpid(pid, nullptr, 0);
  cpu_set_t all;
  CPU_ZERO(&all);
  for (int c = 0; c < CPU_SETSIZE; ++c) CPU_SET(c, &all);
  sched_setaffinity(0, sizeof all, &all);
  munmap(map, 4096);
  close(fd);
  return static_cast<double>(phases) / t;  // bytes per second
}

}  // namespace mirvo::bench
