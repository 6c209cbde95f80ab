// fake_parport.h — a stand-in for the system's list of parallel ports and
// its device files, in a scratch folder, for tests of the real-port backend
// and of the programs on machines with and without ports.
#pragma once

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "config/global.h"
#include "link/ppdev.h"
#include "process.h"

namespace mirvo::testing {

struct FakeSystem {
  std::string root;
  PpdevPaths paths;

  FakeSystem() {
    root = scratch_folder();
    chmod(root.c_str(), 0755);
    paths = PpdevPaths{root + "/ports", root + "/dev", root + "/io", root + "/dev/usb"};
    mkdir(paths.devices.c_str(), 0755);
    mkdir((root + "/run").c_str(), 0777);
    chmod((root + "/run").c_str(), 0777);
  }

  // parport<n> with this base-addr text, these modes and this holder (the
  // system's word for none is "none").
  void add_port(int n, const std::string& base_addr, const std::string& modes = "PCSPP,TRISTATE,COMPAT,ECP",
                const std::string& active = "none") {
    mkdir(paths.ports.c_str(), 0755);
    const std::string folder = paths.ports + "/parport" + std::to_string(n);
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/devices").c_str(), 0755);
    std::ofstream(folder + "/base-addr") << base_addr;
    std::ofstream(folder + "/modes") << modes << "\n";
    std::ofstream(folder + "/devices/active") << active << "\n";
  }

  // A USB printer device usb/lp<n>. Returns its path.
  std::string add_usb_printer(int n) {
    mkdir(paths.usb.c_str(), 0755);
    const std::string path = paths.usb + "/lp" + std::to_string(n);
    std::ofstream(path) << "";
    return path;
  }

  // A device file that is not a parallel port.
  std::string add_device(int n, mode_t mode) {
    const std::string path = paths.devices + "/parport" + std::to_string(n);
    std::ofstream(path) << "";
    chmod(path.c_str(), mode);
    return path;
  }

  // Makes open_port look here and keep its default cable here, with the
  // default settings. Returns the default cable's path.
  std::string use() {
    reset_settings();
    ppdev_paths = paths;
    unsetenv("MIRVO_CABLE");
    unsetenv("MIRVO_CABLE_END");
    unsetenv("MIRVO_TRACE");
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    return root + "/run/mirvo/cable";
  }
};

// The port's hardware and the driver's behaviour.
struct FakePort {
  std::string device;         // the fake /dev/parportN
  std::string io;             // the fake /dev/port
  bool io_allowed = true;     // false: opening `io` fails with EPERM
  uint16_t ecr_address = 0;   // where the ECR answers on `io`
  bool ecp = true;            // the driver left it in PS/2 mode (0x34) at probe
  bool turns = true;          // PS/2 capable: the direction call works
  bool irq = false;           // the fresh state sets control bit 4
  bool claim_blocks = false;  // another program holds it: PPCLAIM sleeps
};

// The registers as the hardware holds them.
struct FakeRegisters {
  uint8_t data = 0x00;
  uint8_t control = 0x04;
  uint8_t ecr = 0x34;
  bool reverse = false;  // data lines turned to input
};

// A stand-in for the kernel's ppdev driver and raw I/O port file behind one
// port, put into ppdev_calls while it lives. Every call that reaches the
// hardware is logged in order ("claim", "datadir 1", "control c",
// "data 10", "ecr 94", "io 37a 5" for a raw write elsewhere), reads are not.
// Paths other than its device and I/O file go to the real system.
class FakeKernel {
 public:
  using Port = FakePort;
  using Registers = FakeRegisters;

  explicit FakeKernel(const Port& port) {
    saved_ = ppdev_calls;
    port_ = port;
    regs_ = Registers{};
    log_.clear();
    if (pipe(never_) != 0) never_[0] = never_[1] = -1;
    ppdev_calls = PpdevCalls{fake_open, fake_close, fake_ioctl, fake_pread, fake_pwrite};
  }
  ~FakeKernel() {
    ppdev_calls = saved_;
    close(never_[0]);
    close(never_[1]);
  }

  static Registers& registers() { return regs_; }
  static void clear_log() { log_.clear(); }
  static std::string log_text() {
    std::string text;
    for (const std::string& entry : log_) text += (text.empty() ? "" : "; ") + entry;
    return text;
  }

 private:
  static std::string hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
  }

  static int fake_open(const char* path, int flags) {
    if (path == port_.device) return device_fd_ = ::open("/dev/null", O_RDWR);
    if (path == port_.io) {
      if (!port_.io_allowed) {
        errno = EPERM;
        return -1;
      }
      return io_fd_ = ::open("/dev/null", O_RDWR);
    }
    return ::open(path, flags);
  }

  static int fake_close(int fd) { return ::close(fd); }

  static int fake_ioctl(int fd, unsigned long request, void* argument) {
    if (fd != device_fd_) {
      errno = ENOTTY;
      return -1;
    }
    unsigned char* byte = static_cast<unsigned char*>(argument);
    switch (request) {
      case PPCLAIM:
        log_.push_back("claim");
        if (port_.claim_blocks) {
          // Sleeps like the driver: a signal whose handler restarts calls
          // would keep it asleep.
          char c;
          if (read(never_[0], &c, 1) < 0) return -1;
        }
        // The driver's fresh state at a first claim.
        regs_.control = static_cast<uint8_t>(0x0C | (port_.irq ? 0x10 : 0));
        regs_.reverse = false;
        if (port_.ecp) regs_.ecr = 0x34;
        return 0;
      case PPRELEASE:
        log_.push_back("release");
        return 0;
      case PPWDATA:
        regs_.data = *byte;
        log_.push_back("data " + hex(*byte));
        return 0;
      case PPRDATA:
        *byte = regs_.reverse ? 0xFF : regs_.data;  // nothing else drives the lines
        return 0;
      case PPRSTATUS:
        *byte = 0x7F;
        return 0;
      case PPWCONTROL:
        regs_.control = static_cast<uint8_t>((regs_.control & 0xF0) | (*byte & 0x0F));
        log_.push_back("control " + hex(*byte));
        return 0;
      case PPRCONTROL:
        *byte = regs_.control & 0x0F;
        return 0;
      case PPDATADIR: {
        const int reverse = *static_cast<int*>(argument);
        log_.push_back("datadir " + hex(static_cast<unsigned>(reverse)));
        if (port_.turns) regs_.reverse = reverse != 0;  // ignored without PS/2 capability
        return 0;
      }
      default:
        errno = ENOTTY;
        return -1;
    }
  }

  static ssize_t fake_pread(int fd, void* buffer, size_t size, off_t offset) {
    if (fd != io_fd_ || size != 1) return ::pread(fd, buffer, size, offset);
    *static_cast<uint8_t*>(buffer) = offset == port_.ecr_address ? regs_.ecr : 0xFF;
    return 1;
  }

  static ssize_t fake_pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    if (fd != io_fd_ || size != 1) return ::pwrite(fd, buffer, size, offset);
    const uint8_t v = *static_cast<const uint8_t*>(buffer);
    if (offset == port_.ecr_address) {
      regs_.ecr = v;
      log_.push_back("ecr " + hex(v));
    } else {
      log_.push_back("io " + hex(static_cast<unsigned>(offset)) + " " + hex(v));
    }
    return 1;
  }

  static inline PpdevCalls saved_;
  static inline Port port_;
  static inline Registers regs_;
  static inline std::vector<std::string> log_;
  static inline int device_fd_ = -1;
  static inline int io_fd_ = -1;
  static inline int never_[2] = {-1, -1};
};

}  // namespace mirvo::testing
