// backend.h — what a port implementation is: the PortBackend interface
// behind port_in and port_out, the register offsets, and who opens the port.
// The implementations (vcable_regs.h, ppdev.h, porttrace.h) need only this,
// and port.h, which chooses and opens one of them, builds on it.
#pragma once

#include <cstdint>

namespace mirvo {

class PortBackend {
 public:
  virtual ~PortBackend() = default;
  // One register read. Never cached: every call reaches the port.
  virtual uint8_t in(uint16_t address) = 0;
  // One register write, visible to the other side in program order.
  virtual void out(uint16_t address, uint8_t value) = 0;
  // Base addresses of LPT1, LPT2, LPT3; 0 where there is no port.
  virtual void lpt_table(uint16_t table[3]) = 0;
};

// The backend in use; null until open_port succeeds.
extern PortBackend* port_backend;

inline uint8_t port_in(uint16_t address) { return port_backend->in(address); }
inline void port_out(uint16_t address, uint8_t value) { port_backend->out(address, value); }

// Who opens the port; it decides what a machine without one means.
enum class PortUser {
  link,   // mirvo: without any parallel port, the per-user default cable
  state,  // mirvoout, mirvoin: without one, an error; settings it cannot serve are refused
  test,   // mirvocfg: without one, an error; any settings, since they are about to be tested
};

// Register offsets from the base address.
constexpr uint16_t REG_DATA = 0;
constexpr uint16_t REG_STATUS = 1;
constexpr uint16_t REG_CONTROL = 2;
constexpr uint16_t REG_ECR = 0x402;

}  // namespace mirvo
