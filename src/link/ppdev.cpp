// ppdev.cpp — the real parallel port through /dev/parportN.
#include "link/ppdev.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "base/console.h"
#include "config/global.h"

namespace mirvo {

PpdevPaths ppdev_paths = {"/proc/sys/dev/parport", "/dev", "/dev/port", "/dev/usb"};

PpdevCalls ppdev_calls = {
    [](const char* path, int flags) { return ::open(path, flags); },
    [](int fd) { return ::close(fd); },
    [](int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); },
    [](int fd, void* buffer, size_t size, off_t offset) { return ::pread(fd, buffer, size, offset); },
    [](int fd, const void* buffer, size_t size, off_t offset) { return ::pwrite(fd, buffer, size, offset); },
};

namespace {

// Control bits the driver takes in its control call; the direction (bit 5)
// has a call of its own. Bit 4 (interrupt enable) is the driver's: it sets
// it at the claim on a port with an interrupt line and offers no way to
// clear it. On the LapLink cable and with the TWINBOX adapter the
// acknowledge line carries data, so each of its rising edges costs an
// interrupt there; only loading the driver without the line spares them
// (the README says how).
constexpr uint8_t CONTROL_LINES =
    PARPORT_CONTROL_STROBE | PARPORT_CONTROL_AUTOFD | PARPORT_CONTROL_INIT | PARPORT_CONTROL_SELECT;
constexpr uint8_t CONTROL_INPUT = 0x20;
constexpr uint8_t CONTROL_REST = 0x04;  // strobe released, nothing latched
constexpr uint8_t LAPLINK_REST = 0x10;  // the LapLink strobe bit released

// ECR: bits 7-5 select the mode; bits 4-0 are the chip's own and are kept.
constexpr uint8_t ECR_MODE = 0xE0;
constexpr int ECR_MODE_PS2 = 1;

// How long a claim may block before it is given up.
constexpr int CLAIM_SECONDS = 1;

// The first line of a small system file, without its line end; "" when
// there is none.
std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

struct Found {
  int number;
  uint16_t base;
  uint16_t ecr;  // 0: none
};

// Every port the system lists, by number.
std::vector<Found> find_ports(const std::string& folder) {
  std::vector<Found> found;
  DIR* d = opendir(folder.c_str());
  if (!d) return found;
  while (dirent* e = readdir(d)) {
    int number = 0, used = 0;
    if (std::sscanf(e->d_name, "parport%d%n", &number, &used) != 1 || e->d_name[used]) continue;
    unsigned long base = 0, base_hi = 0;
    const int got = std::sscanf(first_line(folder + "/" + e->d_name + "/base-addr").c_str(), "%lu %lu", &base,
                                &base_hi);
    if (got < 1 || base == 0 || base > 0xFFFF) continue;
    // The driver reaches the ECR at the high base only, and reports 0 for a
    // port without one (PCI cards without an ECP range, PnP ports without a
    // second range): no high base, no ECR. Guessing base + 0x400 would write
    // into some other device.
    const uint16_t ecr = (got == 2 && base_hi && base_hi <= 0xFFFD) ? static_cast<uint16_t>(base_hi + 2) : 0;
    found.push_back(Found{number, static_cast<uint16_t>(base), ecr});
  }
  closedir(d);
  std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.number < y.number; });
  return found;
}

// True when the system lists TRISTATE among the port's modes: only then can
// it turn its data lines around (elsewhere the driver ignores the direction
// call without a word). A port whose modes cannot be read counts as one
// that cannot.
bool can_turn_lines(const std::string& port_folder) {
  std::stringstream modes(first_line(port_folder + "/modes"));
  std::string mode;
  while (std::getline(modes, mode, ',')) {
    if (mode == "TRISTATE") return true;
  }
  return false;
}

// Who holds the port now, by the name the system gives it ("" when nobody
// does or the system does not say).
std::string holder(const std::string& port_folder) {
  std::string name = first_line(port_folder + "/devices/active");
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  return name == "none" ? "" : name;
}

void wake_claim(int) {}

// PPCLAIM blocks while another program holds the port, and the driver holds
// a lock of its own meanwhile, so the other program would block too. A timer
// signal without SA_RESTART makes a claim that still blocks return EINTR.
int claim_within_a_second(int fd) {
  struct sigaction wake = {}, old_action;
  wake.sa_handler = wake_claim;
  sigemptyset(&wake.sa_mask);
  wake.sa_flags = 0;
  sigaction(SIGALRM, &wake, &old_action);
  itimerval timer = {}, old_timer;
  timer.it_value.tv_sec = CLAIM_SECONDS;
  setitimer(ITIMER_REAL, &timer, &old_timer);
  const int claimed = ppdev_calls.ioctl(fd, PPCLAIM, nullptr);
  const int claim_errno = errno;
  const itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old_action, nullptr);
  setitimer(ITIMER_REAL, &old_timer, nullptr);
  errno = claim_errno;
  return claimed;
}

class Ppdev : public PortBackend {
 public:
  Ppdev(int fd, int io_fd, uint16_t base, uint16_t ecr, bool turns, const uint16_t table[3])
      : fd_(fd), io_fd_(io_fd), base_(base), ecr_(ecr), turns_(turns) {
    std::copy(table, table + 3, table_);
  }

  ~Ppdev() override {
    ppdev_calls.ioctl(fd_, PPRELEASE, nullptr);
    ppdev_calls.close(fd_);
    if (io_fd_ >= 0) ppdev_calls.close(io_fd_);
  }

  uint8_t in(uint16_t address) override {
    unsigned char v = 0xFF;
    switch (static_cast<uint16_t>(address - base_)) {
      case REG_DATA:
        ppdev_calls.ioctl(fd_, PPRDATA, &v);
        return v;
      case REG_STATUS:
        ppdev_calls.ioctl(fd_, PPRSTATUS, &v);  // PC-style: bit 7 set while BUSY is low
        return v;
      case REG_CONTROL:
        // The driver answers with the four control lines only.
        if (ppdev_calls.ioctl(fd_, PPRCONTROL, &v) != 0) return 0xFF;
        return static_cast<uint8_t>((v & CONTROL_LINES) | (input_ ? CONTROL_INPUT : 0));
      case REG_ECR:
        return read_ecr(&v) ? v : 0xFF;
      default:
        return 0xFF;
    }
  }

  void out(uint16_t address, uint8_t value) override {
    unsigned char v = value;
    switch (static_cast<uint16_t>(address - base_)) {
      case REG_DATA:
        ppdev_calls.ioctl(fd_, PPWDATA, &v);
        break;
      case REG_CONTROL:
        write_control(value);
        break;
      case REG_ECR:
        write_ecr_mode(value);
        break;
      default:
        break;
    }
  }

  void lpt_table(uint16_t table[3]) override { std::copy(table_, table_ + 3, table); }

  // The first claim gives the port the driver's fresh state, with the data
  // lines driven, while the other computer may drive them too. Right after
  // the claim the lines go to the rest state the link setup expects, and
  // stay there until the program's own writes.
  void rest() {
    if (cable_type != 0 && !PCunidirect) set_direction(true);
    unsigned char control = CONTROL_REST;
    ppdev_calls.ioctl(fd_, PPWCONTROL, &control);
    if (cable_type == 0) {
      unsigned char data = LAPLINK_REST;
      ppdev_calls.ioctl(fd_, PPWDATA, &data);
    }
  }

 private:
  // A port that cannot turn its lines around keeps driving them; bit 5 then
  // reads as the hardware leaves it, clear.
  void set_direction(bool input) {
    if (!turns_) return;
    int reverse = input ? 1 : 0;
    ppdev_calls.ioctl(fd_, PPDATADIR, &reverse);
    input_ = input;
  }

  // One control write becomes two driver calls. Going to input, the lines
  // are released before the strobe can tell the other side anything; going
  // to output, they are driven only after.
  void write_control(uint8_t value) {
    const bool input = (value & CONTROL_INPUT) != 0;
    unsigned char lines = value & CONTROL_LINES;
    if (input && !input_) set_direction(true);
    ppdev_calls.ioctl(fd_, PPWCONTROL, &lines);
    if (!input && input_) set_direction(false);
  }

  bool read_ecr(unsigned char* v) { return ecr_ && io_fd_ >= 0 && ppdev_calls.pread(io_fd_, v, 1, ecr_) == 1; }

  void put_ecr(unsigned char v) { static_cast<void>(!ppdev_calls.pwrite(io_fd_, &v, 1, ecr_)); }

  // Changes the mode bits only, as the driver does: some chips need their
  // own pattern in bits 4-0 and lock up on a wrong bit 2. Between two modes
  // of 2 and up the way goes through PS/2 mode (001). Without an ECR in
  // reach the write is ignored, as on a port without one.
  void write_ecr_mode(uint8_t value) {
    unsigned char old;
    if (!read_ecr(&old)) return;
    const int from = old >> 5, to = value >> 5;
    const uint8_t keep = old & static_cast<uint8_t>(~ECR_MODE);
    if (from >= 2 && to >= 2 && from != to) put_ecr(static_cast<unsigned char>(keep | ECR_MODE_PS2 << 5));
    put_ecr(static_cast<unsigned char>(keep | (value & ECR_MODE)));
  }

  int fd_;
  int io_fd_;  // raw I/O ports, -1 when out of reach or the port has no ECR
  uint16_t base_;
  uint16_t ecr_;  // 0: none
  bool turns_;    // the port can turn its data lines around
  uint16_t table_[3];
  bool input_ = false;
};

// Why `device` cannot be opened (errno `err`), and what to do.
std::string open_failure(const std::string& device, int err) {
  if (err == ENOENT || err == ENXIO || err == ENODEV) {
    return device + " is missing (load the ppdev module: modprobe ppdev)";
  }
  if (err == EACCES || err == EPERM) {
    const char* user = std::getenv("USER");
    return "no permission to open " + device + " (join the lp group: usermod -aG lp " + (user ? user : "$USER") +
           ", then log in again)";
  }
  return "cannot open " + device + ": " + std::strerror(err);
}

// The ECR of a port that needs it (PortType 2, no adapter) is out of reach:
// say so once; the port keeps the mode the system gave it.
void warn_ecr(uint16_t base, uint16_t ecr, const std::string& io, int io_errno) {
  if (port_type != 2 || PCunidirect) return;
  if (ecr == 0) {
    std::printf(
        "The port at %x has no ECR (the system reports no high base for it), so it keeps the mode the system "
        "gave it. Set PortType to 1, or run mirvocfg to test the port.\n",
        base);
  } else {
    std::printf(
        "The ECR of the port at %x cannot be reached (%s: %s; kernel lockdown can refuse it even to root), so "
        "the port keeps the mode the system gave it. Run as root where that is allowed, or set PortType to 1, "
        "which needs no ECR.\n",
        base, io.c_str(), std::strerror(io_errno));
  }
  std::fflush(stdout);
}

}  // namespace

std::vector<std::string> usb_printers(const PpdevPaths& paths) {
  std::vector<std::pair<long, std::string>> found;
  if (DIR* dir = opendir(paths.usb.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() < 3 || name.compare(0, 2, "lp") != 0 ||
          name.find_first_not_of("0123456789", 2) != std::string::npos)
        continue;
      found.emplace_back(std::strtol(name.c_str() + 2, nullptr, 10), paths.usb + "/" + name);
    }
    closedir(dir);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> list;
  for (auto& [number, path] : found) list.push_back(path);
  return list;
}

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

PortBackend* open_ppdev(const PpdevPaths& paths, uint16_t base, PortUser user, std::string* why,
                        bool* none_listed) {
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
  const std::string name = "parport" + std::to_string(numbers[slot]);
  const std::string folder = paths.ports + "/" + name;
  const std::string device = paths.devices + "/" + name;
  const bool turns = can_turn_lines(folder);
  if (user != PortUser::test && !turns && cable_type != 0 && !PCunidirect && (port_type == 1 || port_type == 2)) {
    *why = "it cannot turn its data lines around (the system lists no TRISTATE among its modes), so PortType " +
           std::to_string(port_type) +
           " with the MIRVO cable and no adapter cannot work on it (run mirvocfg to test it and choose the "
           "TWINBOX adapter or the LapLink cable)";
    return nullptr;
  }
  const std::string held_by = holder(folder);
  if (!held_by.empty()) {
    *why = device + " is busy: the system names " + held_by +
           " as its holder (end the program that uses the port, then try again)";
    return nullptr;
  }
  const int fd = ppdev_calls.open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *why = open_failure(device, errno);
    return nullptr;
  }
  if (claim_within_a_second(fd) != 0) {
    const int err = errno;
    *why = err == EINTR ? device + " is busy: another program claimed it first (try again when it is free)"
                        : "cannot claim " + device + ": " + std::strerror(err) +
                              " (is it a parallel port, and is no other program using it?)";
    ppdev_calls.close(fd);
    return nullptr;
  }
  int io_fd = -1, io_errno = 0;
  if (ecr[slot]) {
    io_fd = ppdev_calls.open(paths.io.c_str(), O_RDWR | O_CLOEXEC);
    io_errno = errno;
  }
  if (io_fd < 0) warn_ecr(base, ecr[slot], paths.io, io_errno);
  Ppdev* port = new Ppdev(fd, io_fd, base, ecr[slot], turns, table);
  port->rest();
  return port;
}

}  // namespace mirvo
