// ppdev.cpp — the real parallel port through /dev/parportN.
#include "link/ppdev.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "config/global.h"

namespace mirvo {

PpdevPaths ppdev_paths = {"/proc/sys/dev/parport", "/dev", "/dev/port"};

namespace {

// Control bits the driver takes in its control call; the direction (bit 5)
// has a call of its own and bit 4 (interrupt enable) is the driver's.
constexpr uint8_t CONTROL_LINES =
    PARPORT_CONTROL_STROBE | PARPORT_CONTROL_AUTOFD | PARPORT_CONTROL_INIT | PARPORT_CONTROL_SELECT;
constexpr uint8_t CONTROL_INPUT = 0x20;

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

struct Found {
  int number;
  uint16_t base;
  uint16_t ecr;
};

// Every port the system lists, by number.
std::vector<Found> find_ports(const std::string& folder) {
  std::vector<Found> found;
  DIR* d = opendir(folder.c_str());
  if (!d) return found;
  while (dirent* e = readdir(d)) {
    int number = 0, used = 0;
    if (std::sscanf(e->d_name, "parport%d%n", &number, &used) != 1 || e->d_name[used]) continue;
    FILE* f = std::fopen((folder + "/" + e->d_name + "/base-addr").c_str(), "r");
    if (!f) continue;
    unsigned long base = 0, base_hi = 0;
    const int got = std::fscanf(f, "%lu %lu", &base, &base_hi);
    std::fclose(f);
    if (got < 1 || base == 0 || base > 0xFFFF) continue;
    // The ECR sits 0x400 above the base on ISA ports; cards that place it
    // elsewhere report where (base_hi).
    const unsigned long ecr_base = (got == 2 && base_hi && base_hi <= 0xFFFD) ? base_hi : base + 0x400;
    found.push_back(Found{number, static_cast<uint16_t>(base), static_cast<uint16_t>(ecr_base + 2)});
  }
  closedir(d);
  std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.number < y.number; });
  return found;
}

class Ppdev : public PortBackend {
 public:
  Ppdev(int fd, int io_fd, uint16_t base, uint16_t ecr, const uint16_t table[3])
      : fd_(fd), io_fd_(io_fd), base_(base), ecr_(ecr) {
    std::copy(table, table + 3, table_);
  }

  ~Ppdev() override {
    ioctl(fd_, PPRELEASE);
    close(fd_);
    if (io_fd_ >= 0) close(io_fd_);
  }

  uint8_t in(uint16_t address) override {
    unsigned char v = 0xFF;
    switch (static_cast<uint16_t>(address - base_)) {
      case REG_DATA:
        ioctl(fd_, PPRDATA, &v);
        return v;
      case REG_STATUS:
        ioctl(fd_, PPRSTATUS, &v);  // PC-style: bit 7 set while BUSY is low
        return v;
      case REG_CONTROL:
        // The driver answers with the four control lines only.
        if (ioctl(fd_, PPRCONTROL, &v) != 0) return 0xFF;
        return static_cast<uint8_t>((v & CONTROL_LINES) | (input_ ? CONTROL_INPUT : 0));
      case REG_ECR:
        if (io_fd_ < 0 || pread(io_fd_, &v, 1, ecr_) != 1) return 0xFF;
        return v;
      default:
        return 0xFF;
    }
  }

  void out(uint16_t address, uint8_t value) override {
    unsigned char v = value;
    switch (static_cast<uint16_t>(address - base_)) {
      case REG_DATA:
        ioctl(fd_, PPWDATA, &v);
        break;
      case REG_CONTROL:
        write_control(value);
        break;
      case REG_ECR:  // out of reach, it is ignored as on a port without one
        if (io_fd_ >= 0) static_cast<void>(!pwrite(io_fd_, &v, 1, ecr_));
        break;
      default:
        break;
    }
  }

  void lpt_table(uint16_t table[3]) override { std::copy(table_, table_ + 3, table); }

  // Puts the data lines in output, whatever the last holder left.
  void set_direction(bool input) {
    int reverse = input ? 1 : 0;
    ioctl(fd_, PPDATADIR, &reverse);
    input_ = input;
  }

 private:
  // One control write becomes two driver calls. Going to input, the lines
  // are released before the strobe can tell the other side anything; going
  // to output, they are driven only after.
  void write_control(uint8_t value) {
    const bool input = (value & CONTROL_INPUT) != 0;
    unsigned char lines = value & CONTROL_LINES;
    if (input && !input_) set_direction(true);
    ioctl(fd_, PPWCONTROL, &lines);
    if (!input && input_) set_direction(false);
  }

  int fd_;
  int io_fd_;  // raw I/O ports, -1 when out of reach
  uint16_t base_;
  uint16_t ecr_;
  uint16_t table_[3];
  bool input_ = false;
};

}  // namespace

int list_parports(const PpdevPaths& paths, uint16_t table[3], int numbers[3], uint16_t ecr[3]) {
  const std::vector<Found> found = find_ports(paths.ports);
  for (size_t i = 0; i < 3; ++i) {
    const bool there = i < found.size();
    table[i] = there ? found[i].base : 0;
    numbers[i] = there ? found[i].number : -1;
    ecr[i] = there ? found[i].ecr : 0;
  }
  return static_cast<int>(found.size());
}

PortBackend* open_ppdev(const PpdevPaths& paths, uint16_t base, std::string* why, bool* none_listed) {
  uint16_t table[3], ecr[3];
  int numbers[3];
  const int count = list_parports(paths, table, numbers, ecr);
  *none_listed = count == 0;
  if (count == 0) {
    *why = "the system lists no parallel port (if it has one, load its drivers: modprobe -a parport_pc ppdev)";
    return nullptr;
  }
  // 0 marks an empty slot of the table; it is never a port.
  const int slot = base == 0 ? 3 : static_cast<int>(std::find(table, table + 3, base) - table);
  if (slot == 3) {
    std::string have;
    for (int i = 0; i < 3 && table[i]; ++i) have += (i ? ", " : "") + hex(table[i]);
    *why = "this machine's ports are at " + have + " (choose one with mirvocfg)";
    return nullptr;
  }
  const std::string device = paths.devices + "/parport" + std::to_string(numbers[slot]);
  const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENXIO || err == ENODEV) {
      *why = device + " is missing (load the ppdev module: modprobe ppdev)";
    } else if (err == EACCES || err == EPERM) {
      const char* user = std::getenv("USER");
      *why = "no permission to open " + device + " (join the lp group: usermod -aG lp " +
             (user ? user : "$USER") + ", then log in again)";
    } else {
      *why = "cannot open " + device + ": " + std::strerror(err);
    }
    return nullptr;
  }
  if (ioctl(fd, PPCLAIM) != 0) {
    *why = "cannot claim " + device + ": " + std::strerror(errno) +
           " (is it a parallel port, and is no other program using it?)";
    close(fd);
    return nullptr;
  }
  const int io_fd = open(paths.io.c_str(), O_RDWR | O_CLOEXEC);
  const int io_err = errno;
  if (io_fd < 0 && port_type == 2) {
    std::printf(
        "The ECR of the port at %x cannot be reached (%s: %s); the port keeps the mode the "
        "system gave it. Run as root to reach it, or set PortType to 1.\n",
        base, paths.io.c_str(), std::strerror(io_err));
    std::fflush(stdout);
  }
  Ppdev* port = new Ppdev(fd, io_fd, base, ecr[slot], table);
  port->set_direction(false);
  return port;
}

}  // namespace mirvo
