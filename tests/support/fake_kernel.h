// fake_kernel.h — a model of the kernel's ppdev and parport_pc drivers behind
// one port, put into ppdev_calls while it lives: what each call does to the
// port's registers and to the driver's own state, following the driver
// function named beside each rule. Its wires are either nothing (a port with
// no cable: tests of single calls) or one end of a virtual cable, so that a
// program on the real-port backend can talk to a program on the cable.
//
// What it leaves out: other devices sharing the port (a claim is taken at
// once or, with claim_blocks, never), IEEE 1284 negotiation, the EPP and ECP
// transfer calls, and the raw I/O file reaching anything but the ECR.
#pragma once

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "link/backend.h"
#include "link/ppdev.h"
#include "link/vcable.h"

namespace mirvo::testing {

// The port's hardware and how the system set it up.
struct FakePort {
  std::string device;         // the fake /dev/parportN
  std::string io;             // the fake /dev/port
  bool io_allowed = true;     // false: opening `io` fails with EPERM
  uint16_t ecr_address = 0;   // where the ECR answers on `io` (the high base + 2)
  bool ecp = true;            // the port has an ECR
  bool turns = true;          // PS/2 capable: the system lists TRISTATE
  bool irq = false;           // the port has an interrupt line
  bool claim_blocks = false;  // another program holds it: PPCLAIM sleeps
  bool keep_log = true;       // false: no log (a whole session would fill memory)
  std::string cable;          // "": no wires; else the lines are end `end` of this cable file
  char end = 'a';
};

// The registers as the hardware holds them (in a wired port, as last
// written; reads come from the wires).
struct FakeRegisters {
  uint8_t data = 0x00;
  uint8_t control = 0x04;  // every bit but 5
  uint8_t ecr = 0x34;
  bool reverse = false;  // control bit 5: data lines turned to input
};

// Every call that reaches the hardware is logged in order ("claim",
// "datadir 1", "control c", "frob 21 1" (mask, value), "data 10", "ecr 94",
// "io 37a 5" for a raw write elsewhere, "release", "release at close");
// reads are not. Paths other than
// its device and I/O file go to the real system.
class FakeKernel {
 public:
  using Port = FakePort;
  using Registers = FakeRegisters;

  explicit FakeKernel(const Port& port) {
    saved_ = ppdev_calls;
    port_ = port;
    regs_ = Registers{};
    log_.clear();
    claimed_ = registered_ = false;
    interrupts_ = interrupts_total_ = refused_ = 0;
    ack_ = true;
    if (!port_.cable.empty()) {
      wires_ = open_vcable(port_.cable.c_str(), port_.end);
      base_ = static_cast<uint16_t>(cable_file_base(port_.cable.c_str(), port_.end));
    }
    if (pipe(never_) != 0) never_[0] = never_[1] = -1;
    probe();
    ppdev_calls = PpdevCalls{fake_open, fake_close, fake_ioctl, fake_pread, fake_pwrite};
  }
  ~FakeKernel() {
    ppdev_calls = saved_;
    delete wires_;
    wires_ = nullptr;
    close(never_[0]);
    close(never_[1]);
  }
  FakeKernel(const FakeKernel&) = delete;
  FakeKernel& operator=(const FakeKernel&) = delete;

  // False when the port was to be wired to a cable and the cable end could
  // not be held (open_vcable said why).
  static bool ready() { return port_.cable.empty() || wires_ != nullptr; }
  static Registers& registers() { return regs_; }
  static void clear_log() { log_.clear(); }
  static std::string log_text() {
    std::string text;
    for (const std::string& entry : log_) text += (text.empty() ? "" : "; ") + entry;
    return text;
  }
  // Interrupts the port raised while claimed, as ppdev counts them for
  // PPCLRIRQ (which clears its own count, not this one).
  static long interrupts() { return interrupts_total_; }
  // Driver calls refused so far (before a claim, a second claim, unknown
  // requests): the backend makes none of them.
  static long refused() { return refused_; }

 private:
  static constexpr uint8_t CONTROL_LINES = 0x0F;  // strobe, autofeed, init, select-in
  static constexpr uint8_t ACK_INTERRUPT = 0x10;
  static constexpr uint8_t REVERSE = 0x20;
  static constexpr uint8_t STATUS_ACK = 0x40;

  static std::string hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
  }
  static void log(const std::string& entry) {
    if (port_.keep_log) log_.push_back(entry);
  }

  // --- The chip: one register write or read; in a wired port it lands in,
  // or is computed from, the cable end as a program holding it would do it,
  // doorbell included.

  static void chip_out(uint16_t reg, uint8_t v) {
    if (reg == REG_DATA) regs_.data = v;
    if (reg == REG_CONTROL) {
      regs_.control = v & static_cast<uint8_t>(~REVERSE);
      regs_.reverse = (v & REVERSE) != 0;
    }
    if (reg == REG_ECR) regs_.ecr = v;
    if (wires_) wires_->out(static_cast<uint16_t>(base_ + reg), v);
  }

  static uint8_t chip_in(uint16_t reg) {
    if (wires_) {
      const uint8_t v = wires_->in(static_cast<uint16_t>(base_ + reg));
      if (reg == REG_STATUS) see_ack(v);
      return v;
    }
    switch (reg) {
      case REG_DATA:
        return regs_.reverse ? 0xFF : regs_.data;  // nothing else drives the lines
      case REG_STATUS:
        return 0x7F;
      case REG_CONTROL:
        return static_cast<uint8_t>(regs_.control | (regs_.reverse ? REVERSE : 0));
      default:
        return regs_.ecr;
    }
  }

  // The acknowledge interrupt (parport_irq_handler, then ppdev's pp_irq):
  // the chip raises it when nAck (status bit 6) rises while control bit 4
  // is set. The model sees the lines only when the program reads the
  // status, which the link does at every phase of its handshake, so an
  // edge can only be missed where a line rose and fell between two reads.
  static void see_ack(uint8_t status) {
    const bool ack = (status & STATUS_ACK) != 0;
    if (ack && !ack_ && port_.irq && claimed_ && (ctr_ & ACK_INTERRUPT)) {
      ++interrupts_;
      ++interrupts_total_;
    }
    ack_ = ack;
  }

  // --- parport_pc: the port's soft copy of the control register and the
  // bits the chip lets be written.

  // parport_pc_probe_port: bit 4 is writable only on a port with an
  // interrupt line; bit 5 only where parport_PS2_supported found the data
  // lines can be let go (TRISTATE). The probe leaves the ECR in PS/2 mode
  // (0x34), the data at 0 and the lines driven.
  static void probe() {
    writable_ = static_cast<uint8_t>(0xFF & ~(port_.irq ? 0 : ACK_INTERRUPT) & ~(port_.turns ? 0 : REVERSE));
    ctr_ = 0x0C;
    if (port_.ecp) chip_out(REG_ECR, 0x34);
    chip_out(REG_DATA, 0);
    chip_out(REG_CONTROL, ctr_ & writable_);
  }

  // __parport_pc_frob_control: new soft copy = (old & ~mask) ^ val, masked
  // by the writable bits, written whole to the chip.
  static void frob(uint8_t mask, uint8_t val) {
    ctr_ = static_cast<uint8_t>(((ctr_ & ~mask) ^ val) & writable_);
    chip_out(REG_CONTROL, ctr_);
  }

  // parport_pc_data_reverse and parport_pc_data_forward: bit 5 alone,
  // through the mask, so without TRISTATE neither changes anything.
  static void data_reverse() { frob(REVERSE, REVERSE); }
  static void data_forward() { frob(REVERSE, 0); }

  // parport_pc_write_control: bit 5 set turns the lines to input (the old
  // way, with a warning in the kernel log); bit 5 clear never turns them
  // back. Only bits 0-3 are written.
  static void write_control(uint8_t v) {
    if (v & REVERSE) data_reverse();
    frob(CONTROL_LINES, v & CONTROL_LINES);
  }

  // parport_pc_frob_control: bit 5 in the mask turns the lines either way;
  // the rest is restricted to bits 0-3.
  static void frob_control(uint8_t mask, uint8_t val) {
    if (mask & REVERSE) {
      if (val & REVERSE) {
        data_reverse();
      } else {
        data_forward();
      }
    }
    frob(mask & CONTROL_LINES, val & CONTROL_LINES);
  }

  // --- ppdev and the parport core: the claim and its saved state.

  struct State {
    uint8_t ctr, ecr;
  };

  // parport_pc_init_state: what a device registered anew gets at its first
  // claim; bit 4 only for a device with an interrupt handler (ppdev has
  // one) on a port with a line.
  static State init_state() { return State{static_cast<uint8_t>(0x0C | (port_.irq ? ACK_INTERRUPT : 0)), 0x34}; }

  // parport_pc_restore_state, run by parport_claim at every claim.
  static void restore_state(const State& s) {
    ctr_ = s.ctr & writable_;
    chip_out(REG_CONTROL, ctr_);
    if (port_.ecp) chip_out(REG_ECR, s.ecr);
  }

  // parport_pc_save_state, run by parport_release.
  static State save_state() { return State{ctr_, port_.ecp ? chip_in(REG_ECR) : state_.ecr}; }

  // pp_ioctl's PPCLAIM: the device is registered at the first claim after
  // the open (register_device), parport_claim_or_block waits for the port,
  // and pp_enable_irq sets bit 4 (through the writable mask).
  static int claim() {
    log("claim");
    if (claimed_) return refuse(EINVAL);
    if (port_.claim_blocks) {
      // Sleeps like the driver: a signal whose handler restarts calls
      // would keep it asleep.
      char c;
      if (read(never_[0], &c, 1) < 0) return -1;
    }
    if (!registered_) {
      state_ = init_state();
      registered_ = true;
    }
    restore_state(state_);
    claimed_ = true;
    frob(ACK_INTERRUPT, ACK_INTERRUPT);
    return 0;
  }

  // pp_ioctl's PPRELEASE (and pp_release at close): parport_release saves
  // the port's state for the device's next claim.
  static void release(const char* entry) {
    log(entry);
    state_ = save_state();
    claimed_ = false;
  }

  static int fake_open(const char* path, int flags) {
    if (path == port_.device) {
      // pp_open: a fresh pp_struct; the device is registered at its claim.
      registered_ = claimed_ = false;
      return device_fd_ = ::open("/dev/null", O_RDWR);
    }
    if (path == port_.io) {
      // /dev/port needs CAP_SYS_RAWIO and is shut by kernel lockdown.
      if (!port_.io_allowed) {
        errno = EPERM;
        return -1;
      }
      return io_fd_ = ::open("/dev/null", O_RDWR);
    }
    return ::open(path, flags);
  }

  // pp_release: a port still claimed is released; the device is
  // unregistered, so the next open's first claim starts afresh.
  static int fake_close(int fd) {
    if (fd == device_fd_) {
      if (claimed_) release("release at close");
      registered_ = false;
      device_fd_ = -1;
    }
    if (fd == io_fd_) io_fd_ = -1;
    return ::close(fd);
  }

  // pp_ioctl: the calls that need no claim first, then the check that
  // refuses every other call before one.
  static int refuse(int err) {
    ++refused_;
    errno = err;
    return -1;
  }

  static int fake_ioctl(int fd, unsigned long request, void* argument) {
    if (fd != device_fd_) return refuse(ENOTTY);
    unsigned char* byte = static_cast<unsigned char*>(argument);
    int* number = static_cast<int*>(argument);
    switch (request) {
      case PPCLAIM:
        return claim();
      case PPEXCL:
        return claimed_ ? refuse(EINVAL) : 0;
      case PPSETMODE:
      case PPSETPHASE:
      case PPSETFLAGS:
        return 0;
      case PPGETMODE:
      case PPGETPHASE:
      case PPGETFLAGS:
        *number = 0;
        return 0;
      case PPGETMODES:
        *static_cast<unsigned*>(argument) = PARPORT_MODE_PCSPP | (port_.turns ? PARPORT_MODE_TRISTATE : 0) |
                                            (port_.ecp ? PARPORT_MODE_ECP : 0);
        return 0;
      default:
        break;
    }
    if (!claimed_) return refuse(EINVAL);  // "claim the port first"
    switch (request) {
      case PPRELEASE:
        release("release");
        return 0;
      case PPWDATA:  // parport_pc_write_data
        log("data " + hex(*byte));
        chip_out(REG_DATA, *byte);
        return 0;
      case PPRDATA:  // parport_pc_read_data: the lines, whoever drives them
        *byte = chip_in(REG_DATA);
        return 0;
      case PPRSTATUS:  // parport_pc_read_status: the register as the chip has it (bit 7: BUSY inverted)
        *byte = chip_in(REG_STATUS);
        return 0;
      case PPWCONTROL:
        log("control " + hex(*byte));
        write_control(*byte);
        return 0;
      case PPRCONTROL:  // parport_pc_read_control: the soft copy, bits 0-3
        *byte = ctr_ & CONTROL_LINES;
        return 0;
      case PPFCONTROL: {
        const auto* frob_struct = static_cast<ppdev_frob_struct*>(argument);
        log("frob " + hex(frob_struct->mask) + " " + hex(frob_struct->val));
        frob_control(frob_struct->mask, frob_struct->val);
        return 0;
      }
      case PPDATADIR:  // parport_pc_data_reverse or _forward, by the argument
        log("datadir " + hex(static_cast<unsigned>(*number)));
        if (*number) {
          data_reverse();
        } else {
          data_forward();
        }
        return 0;
      case PPCLRIRQ:  // the interrupts since the last PPCLRIRQ
        *number = static_cast<int>(interrupts_);
        interrupts_ = 0;
        return 0;
      default:
        return refuse(ENOTTY);
    }
  }

  // /dev/port: one byte at the offset that names an I/O address; only the
  // ECR (at the high base + 2) belongs to this port.
  static ssize_t fake_pread(int fd, void* buffer, size_t size, off_t offset) {
    if (fd != io_fd_ || size != 1) return ::pread(fd, buffer, size, offset);
    *static_cast<uint8_t*>(buffer) = port_.ecp && offset == port_.ecr_address ? chip_in(REG_ECR) : 0xFF;
    return 1;
  }

  static ssize_t fake_pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    if (fd != io_fd_ || size != 1) return ::pwrite(fd, buffer, size, offset);
    const uint8_t v = *static_cast<const uint8_t*>(buffer);
    if (offset == port_.ecr_address) {
      log("ecr " + hex(v));
      if (port_.ecp) chip_out(REG_ECR, v);
    } else {
      log("io " + hex(static_cast<unsigned>(offset)) + " " + hex(v));
    }
    return 1;
  }

  static inline PpdevCalls saved_;
  static inline Port port_;
  static inline Registers regs_;
  static inline std::vector<std::string> log_;
  static inline PortBackend* wires_ = nullptr;
  static inline uint16_t base_ = 0;  // the cable end's base address
  static inline int device_fd_ = -1;
  static inline int io_fd_ = -1;
  static inline int never_[2] = {-1, -1};
  static inline uint8_t ctr_ = 0x0C;      // parport_pc's soft copy of the control register
  static inline uint8_t writable_ = 0xFF;  // the control bits the chip lets be written
  static inline State state_ = {0x0C, 0x34};  // the device's state between claims
  static inline bool registered_ = false;  // the device exists (from the first claim after an open)
  static inline bool claimed_ = false;
  static inline bool ack_ = true;  // nAck at the last status read
  static inline long interrupts_ = 0;
  static inline long interrupts_total_ = 0;
  static inline long refused_ = 0;
};

}  // namespace mirvo::testing
