// porttrace.cpp — the tracing wrapper around a port backend.
#include "link/porttrace.h"

#include <pthread.h>

#include <cstdio>
#include <memory>

namespace mirvo {

namespace {

FILE* open_trace = nullptr;  // the trace being written, for the fork hook

// A child must not write the parent's buffered lines a second time.
void flush_before_fork() {
  if (open_trace) std::fflush(open_trace);
}

class TracedPort : public PortBackend {
 public:
  TracedPort(PortBackend* inner, FILE* file) : inner_(inner), file_(file) {}
  ~TracedPort() override {
    if (open_trace == file_) open_trace = nullptr;
    std::fclose(file_);
  }

  uint8_t in(uint16_t address) override {
    const uint8_t v = inner_->in(address);
    std::fprintf(file_, "in %x %x\n", address, v);
    return v;
  }

  void out(uint16_t address, uint8_t value) override {
    inner_->out(address, value);
    std::fprintf(file_, "out %x %x\n", address, value);
  }

  void lpt_table(uint16_t table[3]) override { inner_->lpt_table(table); }

 private:
  std::unique_ptr<PortBackend> inner_;
  FILE* file_;  // stdio flushes it at exit() too
};

}  // namespace

PortBackend* trace_port(PortBackend* inner, const char* path) {
  FILE* f = std::fopen(path, "ae");
  if (!f) return nullptr;
  static const bool hooked = (pthread_atfork(flush_before_fork, nullptr, nullptr), true);
  (void)hooked;
  open_trace = f;
  return new TracedPort(inner, f);
}

}  // namespace mirvo
