// fast.cpp — the fast block loops. Everything a phase needs (backend,
// register addresses, control value) sits in locals; the only calls are the
// register accesses and the vDSO clock read, neither of which blocks.
#include "link/fast.h"

#include "config/global.h"
#include "link/block.h"
#include "link/clock.h"
#include "link/lines.h"
#include "link/peer_wait.h"
#include "link/port.h"
#include "link/state.h"
#include "link/vcable_regs.h"

namespace mirvo {

namespace {

constexpr uint8_t BUSY = 0x80;

// The fast loops take whole bytes on the data register. With the adapter the
// byte must go through its latch and come back as nibbles, which only the
// portable routines do, so the adapter keeps them even on a port that could
// turn its data lines around.
bool fast_path() { return port_type != 0 && cable_type != 0 && !PCunidirect; }

// The registers and the strobe values of one fast transfer. `Port` is the
// backend's own type where it is known (the virtual cable, whose register
// accesses then compile inline) and PortBackend otherwise.
template <class Port>
struct FastPort {
  Port* port;
  uint16_t data, status, control;
  uint8_t released, raised;  // control with strobe bit clear / set
  int64_t limit_ns;          // one wait's bound

  explicit FastPort(Port* backend) : port(backend), data(data_reg()), status(status_reg()), control(control_reg()) {
    released = port->in(control) & ~0x01;
    raised = static_cast<uint8_t>(released + 1);
    limit_ns = int64_t{time_out} * 1000000000;
  }

  // Polls the peer's strobe for `level` (BUSY or 0); the clock is read only
  // once the first poll has missed.
  bool wait(uint8_t level) {
    if ((port->in(status) & BUSY) == level) return true;
    const int64_t deadline = fast_clock_ns() + limit_ns;
    for (;;) {
      // The clock ticks in milliseconds: reading it every few dozen polls
      // keeps the bound and takes it off most polls' path.
      for (int k = 0; k < 32; ++k) {
        if ((port->in(status) & BUSY) == level) return true;
      }
      if (fast_clock_ns() >= deadline || connect_broken()) return false;
    }
  }
};

// The byte at position i of a block being sent; the pad byte past its end.
inline uint8_t byte_at(const uint8_t* block, int32_t n, int32_t i) { return i < n ? block[i] : 0; }

// The writer's loop on either side. Each side waits for the other's strobe
// at its own levels: the client's writes are answered by the server's strobe
// following its own (high after raised), the server's by the client's strobe
// falling after the server raised its own. Only the client waits for the
// reader's last edge after its end phase.
template <uint8_t AFTER_RAISED, uint8_t AFTER_RELEASED, bool WAIT_AT_END, class Port>
int write_loop(Port* port, const uint8_t* block, int32_t n) {
  FastPort<Port> p(port);
  const int32_t cycles = n / 2 + 1;
  int32_t i = 0;
  for (int32_t c = 0; c < cycles; ++c) {
    if (c != 0) {
      p.port->out(p.data, block[i++]);
      p.port->out(p.control, p.released);
      if (!p.wait(AFTER_RELEASED)) return -1;
    }
    p.port->out(p.data, byte_at(block, n, i++));
    p.port->out(p.control, p.raised);
    if (!p.wait(AFTER_RAISED)) return -1;
  }
  p.port->out(p.control, p.released);
  if constexpr (WAIT_AT_END) return p.wait(0) ? 0 : -1;
  return 0;
}

template <class Port>
int client_write_loop(Port* port, const uint8_t* block, int32_t n) {
  return write_loop<BUSY, 0, true>(port, block, n);
}

template <class Port>
int server_write_loop(Port* port, const uint8_t* block, int32_t n) {
  return write_loop<0, BUSY, false>(port, block, n);
}

template <class Port>
int server_read_loop(Port* port, uint8_t* block, int32_t n) {
  FastPort<Port> p(port);
  const int32_t cycles = n / 2 + 1;
  int32_t i = 0;
  for (int32_t c = 0; c < cycles; ++c) {
    if (c != 0) {
      block[i++] = p.port->in(p.data);
      p.port->out(p.control, p.released);
    }
    if (!p.wait(BUSY)) return -1;
    uint8_t value = p.port->in(p.data);
    if (i < n) block[i] = value;
    ++i;
    p.port->out(p.control, p.raised);
    if (!p.wait(0)) return -1;
  }
  p.port->out(p.control, p.released);
  return 0;
}

template <class Port>
int client_read_loop(Port* port, uint8_t* block, int32_t n) {
  FastPort<Port> p(port);
  const int32_t cycles = n / 2 + 1;
  int32_t i = 0;
  for (int32_t c = 0; c < cycles; ++c) {
    if (c != 0) block[i++] = p.port->in(p.data);
    p.port->out(p.control, p.raised);
    if (!p.wait(BUSY)) return -1;
    uint8_t value = p.port->in(p.data);
    if (i < n) block[i] = value;
    ++i;
    p.port->out(p.control, p.released);
    if (!p.wait(0)) return -1;
  }
  return 0;
}

// Runs `loop` on the port in use, with the virtual cable's accesses inline.
template <class Loop>
int on_port(Loop loop) {
  if (direct_cable) return loop(direct_cable);
  return loop(port_backend);
}

}  // namespace

int fast_client_write_block(const uint8_t* block, int32_t n) {
  if (cable_type != 0) set_output();
  int result = fast_path() ? on_port([&](auto* port) { return client_write_loop(port, block, n); }) : client_write_block(block, n);
  if (cable_type != 0) set_input();
  return result;
}

int fast_server_read_block(uint8_t* block, int32_t n) {
  if (cable_type != 0) set_input();
  return fast_path() ? on_port([&](auto* port) { return server_read_loop(port, block, n); }) : server_read_block(block, n);
}

int fast_server_write_block(const uint8_t* block, int32_t n) {
  // The client's ready strobe first, as the portable routine waits for it;
  // on the LapLink cable that routine then finds it already raised.
  if (wait_for_peer(1)) {
    set_input();
    strobe_low();
    return -1;
  }
  if (cable_type != 0) set_output();
  int result = fast_path() ? on_port([&](auto* port) { return server_write_loop(port, block, n); }) : server_write_block(block, n);
  if (cable_type != 0) set_input();
  return result;
}

int fast_client_read_block(uint8_t* block, int32_t n) {
  if (cable_type != 0) set_input();
  return fast_path() ? on_port([&](auto* port) { return client_read_loop(port, block, n); }) : client_read_block(block, n);
}

}  // namespace mirvo
