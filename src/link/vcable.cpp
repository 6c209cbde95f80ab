// vcable.cpp — the virtual cable: the file's creation and checks, holding an
// end, and the register rules of both cables.
#include "link/vcable.h"

#include "link/vcable_regs.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <sys/inotify.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/console.h"
#include "config/global.h"
#include "link/errexit.h"

namespace mirvo {

using namespace vcable_detail;

std::atomic<bool> cable_cut_short{false};

namespace {

size_t other_end_offset(char end) { return end == 'a' ? CABLE_END_B : CABLE_END_A; }

void put_le(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) store(p + i, static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t get_le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(load(p + i)) << (8 * i);
  return v;
}

// Writes a fresh cable under a temporary name beside `path` and links it
// into place, so no program ever sees a half-written file. Someone else's
// file that appeared meanwhile wins. Returns false after saying why.
bool create_cable(const std::string& path) {
  const auto cannot = [&](int err) {
    say_line("Cannot create the virtual cable " + path + ": " + std::strerror(err) + ".");
    return false;
  };
  uint8_t image[CABLE_SIZE];
  format_cable(image, bench_from_settings());
  std::string tmp;
  int fd = -1;
  for (int n = 0; fd < 0 && n < 100; ++n) {
    tmp = path + ".new." + std::to_string(getpid()) + "." + std::to_string(n);
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return cannot(errno);
  const ssize_t wrote = write(fd, image, sizeof image);
  const int write_errno = wrote < 0 ? errno : ENOSPC;  // a short write means a full disk
  close(fd);
  if (wrote != static_cast<ssize_t>(sizeof image)) {
    unlink(tmp.c_str());
    return cannot(write_errno);
  }
  const bool linked = link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST;
  const int link_errno = errno;
  unlink(tmp.c_str());
  return linked || cannot(link_errno);
}

// Checks size, magic and version through `fd`. Returns "" for a cable file,
// else what is wrong with it, as the end of a sentence naming the file.
std::string cable_fault(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return std::string(" cannot be read: ") + std::strerror(errno);
  const std::string not_cable = " is not a virtual cable file: ";
  if (!S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(CABLE_SIZE)) {
    return not_cable + "its size is " + std::to_string(st.st_size) + " bytes, not " +
           std::to_string(CABLE_SIZE);
  }
  uint8_t header[12];
  if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
    return std::string(" cannot be read: ") + std::strerror(errno);
  }
  if (std::memcmp(header + CABLE_OFF_MAGIC, CABLE_MAGIC, sizeof CABLE_MAGIC) != 0) {
    return not_cable + "it does not begin with MIRVOCAB";
  }
  const uint32_t version = get_le(header + CABLE_OFF_VERSION, 4);
  if (version != CABLE_VERSION) {
    return not_cable + "its version is " + std::to_string(version) + ", not " +
           std::to_string(CABLE_VERSION);
  }
  return "";
}

// A write lock on the end block at `offset`.
struct flock end_lock(size_t offset) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(CABLE_END_SIZE);
  return fl;
}

// Takes the write lock on the end's 64 bytes through `fd`. An open file
// description lock belongs to this descriptor, so closing some other
// descriptor of the file cannot drop it; old kernels get a classic lock.
bool lock_end(int fd, size_t offset) {
  struct flock fl = end_lock(offset);
#ifdef F_OFD_SETLK
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
  if (errno != EINVAL) return false;
  fl.l_pid = 0;
#endif
  return fcntl(fd, F_SETLK, &fl) == 0;
}

// The mapping of the cable this program holds, for the bus error handler;
// null when none.
std::atomic<uint8_t*> held_map{nullptr};

struct sigaction previous_bus_action;

// Puts private zeros where the cable was mapped, so that the access that
// faulted, and every one after it, reads and writes memory that exists.
bool replace_mapping(uint8_t* map) {
  return mmap(map, CABLE_SIZE, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED;
}

// A bus error inside the cable's mapping means its file was truncated: the
// access is let through on zeros and the link's next quiet poll or block
// end says so and ends the program. Any other bus error is not ours.
void on_bus_error(int signal_number, siginfo_t* info, void* context) {
  uint8_t* map = held_map.load();
  auto* at = static_cast<uint8_t*>(info->si_addr);
  if (map && at >= map && at < map + CABLE_SIZE && replace_mapping(map)) {
    cable_cut_short.store(true);
    return;
  }
  if (previous_bus_action.sa_flags & SA_SIGINFO) {
    previous_bus_action.sa_sigaction(signal_number, info, context);
  } else if (previous_bus_action.sa_handler != SIG_IGN && previous_bus_action.sa_handler != SIG_DFL) {
    previous_bus_action.sa_handler(signal_number);
  } else {
    signal(SIGBUS, SIG_DFL);  // the faulting access repeats and ends the program as before
  }
}

void catch_bus_errors() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    return sigaction(SIGBUS, &action, &previous_bus_action) == 0;
  }();
  (void)installed;
}

// The futex operations on a 32-bit cell that both programs map: the shared
// kind, since each maps the file on its own.
long futex(const uint32_t* cell, int op, uint32_t value, const timespec* timeout) {
  return syscall(SYS_futex, cell, op, value, timeout, nullptr, 0);
}

int64_t monotonic_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// How many sleeps pass between two looks at the file's size.
constexpr uint32_t SIZE_CHECK_EVERY = 64;

}  // namespace

VirtualCable::VirtualCable(int fd, uint8_t* map, char end, const std::string& path)
    : fd_(fd), map_(map), own_block_(map + cable_end_offset(end)),
      own_(view_of(own_block_)), other_(view_of(map + other_end_offset(end))),
      base_(load_base(own_block_)), mirvo_(load(map + CABLE_OFF_WIRING) != WIRING_LAPLINK),
      own_ring_(reinterpret_cast<uint32_t*>(own_block_ + END_RING)),
      other_ring_(reinterpret_cast<const uint32_t*>(map + other_end_offset(end) + END_RING)),
      own_napping_(reinterpret_cast<uint32_t*>(own_block_ + END_NAPPING)),
      other_napping_(reinterpret_cast<const uint32_t*>(map + other_end_offset(end) + END_NAPPING)),
      path_(path),
      end_(end) {
  __atomic_store_n(own_napping_, 0, __ATOMIC_SEQ_CST);  // a predecessor killed in its sleep
  cable_cut_short.store(false);
  held_map.store(map);
  catch_bus_errors();
}

VirtualCable::~VirtualCable() {
  held_map.store(nullptr);
  put_le(own_block_ + END_HOLDER, 0, 4);
  __atomic_store_n(own_napping_, 0, __ATOMIC_SEQ_CST);
  if (opens_fd_ >= 0) close(opens_fd_);
  munmap(map_, CABLE_SIZE);
  close(fd_);
}

void VirtualCable::ring() {
  __atomic_fetch_add(own_ring_, 1, __ATOMIC_SEQ_CST);
  futex(own_ring_, FUTEX_WAKE, INT32_MAX, nullptr);
}

void VirtualCable::quiet(uint8_t status) {
  if (cable_cut_short.load(std::memory_order_relaxed)) errexit(trouble(false).c_str());
  const int64_t now = monotonic_ns();
  if (quiet_since_ns_ == 0) {
    quiet_since_ns_ = now;
    return;
  }
  // Spin on, without yielding: a scheduler that orders by virtual deadlines
  // moves a yielding task's deadline a whole slice later at every yield, so
  // beside a busy process on its processor a waiter that yielded between
  // polls ran a few milliseconds a second, and the other end's Timeout ran
  // out. Sleeping on the doorbell hands the processor over instead.
  if (now - quiet_since_ns_ < QUIET_POLL_NS) return;
  if (++naps_ % SIZE_CHECK_EVERY == 0) {
    const std::string why = trouble(false);
    if (!why.empty()) errexit(why.c_str());
  }
  // Note the ring, raise the flag, look once more: a write that came before
  // the flag was seen shows now; one after it rings.
  const uint32_t seen = __atomic_load_n(other_ring_, __ATOMIC_SEQ_CST);
  __atomic_store_n(own_napping_, 1, __ATOMIC_SEQ_CST);
  if (read_register(mirvo_, own_, other_, REG_STATUS) == status) {
    const timespec nap{0, NAP_NS};
    futex(other_ring_, FUTEX_WAIT, seen, &nap);
  }
  __atomic_store_n(own_napping_, 0, __ATOMIC_SEQ_CST);
  quiet_polls_ = CLOCK_EVERY - 1;  // the next quiet poll may sleep again at once
}

bool VirtualCable::other_end_held() {
  const size_t other = own_block_ == map_ + CABLE_END_A ? CABLE_END_B : CABLE_END_A;
  struct flock fl = end_lock(other);
  int got = -1;
#ifdef F_OFD_GETLK
  got = fcntl(fd_, F_OFD_GETLK, &fl);
  if (got != 0 && errno == EINVAL) fl.l_pid = 0;
#endif
  // A classic lock test never sees this process's own locks; the OFD one
  // does, so two ends held in one process count as held.
  if (got != 0) got = fcntl(fd_, F_GETLK, &fl);
  if (got != 0 || fl.l_type != F_UNLCK) return true;
  const pid_t holder = static_cast<pid_t>(get_le(map_ + other + END_HOLDER, 4));
  return holder > 0 && (kill(holder, 0) == 0 || errno == EPERM);
}

VirtualCable::Alone VirtualCable::nap_while_alone(int ms) {
  if (opens_unwatchable_) return Alone::held;
  if (opens_fd_ < 0) {
    opens_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (opens_fd_ < 0 || inotify_add_watch(opens_fd_, path_.c_str(), IN_OPEN) < 0) {
      opens_unwatchable_ = true;  // out of watches, or the path is gone: poll as before
      return Alone::held;
    }
  }
  // Empty the queue before looking, so that an open after the look wakes
  // the sleep below. An open already queued may be a program that has not
  // taken its end yet: it counts as a wake, not as nobody there.
  alignas(inotify_event) char events[4096];
  bool opened = false;
  while (read(opens_fd_, events, sizeof events) > 0) opened = true;
  if (opened) return Alone::opened;
  if (other_end_held()) return Alone::held;
  pollfd p{opens_fd_, POLLIN, 0};
  return poll(&p, 1, ms) > 0 ? Alone::opened : Alone::slept;
}

std::string VirtualCable::trouble(bool path_too) {
  struct stat held;
  if (cable_cut_short.load() || fstat(fd_, &held) != 0 || held.st_size != static_cast<off_t>(CABLE_SIZE)) {
    if (!cable_cut_short.exchange(true)) replace_mapping(map_);
    return "The virtual cable " + path_ + " was truncated while in use; the link is lost.";
  }
  struct stat named;
  if (path_too && (stat(path_.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)) {
    return "The virtual cable " + path_ +
           " was removed or replaced while in use: no other program can reach this one through it any more.";
  }
  return "";
}

CableBench bench_from_settings() {
  CableBench b;
  b.wiring = cable_type == 0 ? WIRING_LAPLINK : WIRING_MIRVO;
  b.kind = (port_type >= 0 && port_type <= 2) ? static_cast<uint8_t>(port_type) : KIND_PS2;
  b.twinbox = PCunidirect ? 1 : 0;
  b.base = static_cast<uint16_t>(print_port);
  return b;
}

void format_cable(uint8_t* image, const CableBench& bench) {
  std::memset(image, 0, CABLE_SIZE);
  std::memcpy(image + CABLE_OFF_MAGIC, CABLE_MAGIC, sizeof CABLE_MAGIC);
  image[CABLE_OFF_VERSION] = static_cast<uint8_t>(CABLE_VERSION);
  image[CABLE_OFF_WIRING] = bench.wiring;
  for (size_t off : {CABLE_END_A, CABLE_END_B}) {
    uint8_t* e = image + off;
    e[END_DATA] = 0x00;
    e[END_CONTROL] = 0x04;
    e[END_ECR] = bench.kind == KIND_ECP ? 0x15 : 0xFF;
    e[END_LATCH] = 0x00;
    e[END_KIND] = bench.kind;
    e[END_TWINBOX] = bench.twinbox;
    e[END_BASE] = static_cast<uint8_t>(bench.base);
    e[END_BASE + 1] = static_cast<uint8_t>(bench.base >> 8);
  }
}

size_t cable_end_offset(char end) {
  if (end == 'a') return CABLE_END_A;
  if (end == 'b') return CABLE_END_B;
  return 0;
}

uint8_t cable_in(const uint8_t* cable, char end, uint16_t address) {
  const uint8_t* own = cable + cable_end_offset(end);
  const bool mirvo = load(cable + CABLE_OFF_WIRING) != WIRING_LAPLINK;
  return read_register(mirvo, view_of(own), view_of(cable + other_end_offset(end)),
                       static_cast<uint16_t>(address - load_base(own)));
}

void cable_out(uint8_t* cable, char end, uint16_t address, uint8_t value) {
  uint8_t* own = cable + cable_end_offset(end);
  write_register(own, view_of(own), static_cast<uint16_t>(address - load_base(own)), value);
}

int cable_file_base(const char* path, char end) {
  const size_t offset = cable_end_offset(end);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  uint8_t base[2];
  const bool ok = offset != 0 && cable_fault(fd).empty() &&
                  pread(fd, base, 2, static_cast<off_t>(offset + END_BASE)) == 2;
  close(fd);
  return ok ? base[0] | base[1] << 8 : -1;
}

PortBackend* open_vcable(const char* path_c, char end) {
  const std::string path = path_c;
  const size_t offset = cable_end_offset(end);
  if (offset == 0) {
    say_line(std::string("The end of the virtual cable must be a or b, not ") + end + ".");
    return nullptr;
  }
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (!create_cable(path)) return nullptr;
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) {
    say_line("Cannot open the virtual cable " + path + ": " + std::strerror(errno) + ".");
    return nullptr;
  }
  const std::string fault = cable_fault(fd);
  if (!fault.empty()) {
    say_line("The file " + path + fault + "; it is left as it is.");
    close(fd);
    return nullptr;
  }
  void* m = mmap(nullptr, CABLE_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (m == MAP_FAILED) {
    say_line("Cannot map the virtual cable " + path + ": " + std::strerror(errno) + ".");
    close(fd);
    return nullptr;
  }
  uint8_t* map = static_cast<uint8_t*>(m);
  if (!lock_end(fd, offset)) {
    const int lock_errno = errno;
    std::string why;
    if (lock_errno == EAGAIN || lock_errno == EACCES) {
      why = "End " + std::string(1, end) + " of the virtual cable " + path +
            " is held by process " + std::to_string(get_le(map + offset + END_HOLDER, 4)) + ".";
    } else {
      why = "Cannot lock end " + std::string(1, end) + " of the virtual cable " + path + ": " +
            std::strerror(lock_errno) + ".";
    }
    munmap(map, CABLE_SIZE);
    close(fd);
    say_line(why);
    return nullptr;
  }
  put_le(map + offset + END_HOLDER, static_cast<uint32_t>(getpid()), 4);
  return new VirtualCable(fd, map, end, path);
}

}  // namespace mirvo
