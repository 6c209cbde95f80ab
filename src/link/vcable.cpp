// vcable.cpp — the virtual cable: the file's creation and checks, holding an
// end, and the register rules of both cables.
#include "link/vcable.h"

#include "link/vcable_regs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "config/global.h"

namespace mirvo {

using namespace vcable_detail;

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

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Writes a fresh cable under a temporary name beside `path` and links it
// into place, so no program ever sees a half-written file. Someone else's
// file that appeared meanwhile wins. Returns false after saying why.
bool create_cable(const std::string& path) {
  const auto cannot = [&](int err) {
    say("Cannot create the virtual cable " + path + ": " + std::strerror(err) + ".");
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

// Takes the write lock on the end's 64 bytes through `fd`. An open file
// description lock belongs to this descriptor, so closing some other
// descriptor of the file cannot drop it; old kernels get a classic lock.
bool lock_end(int fd, size_t offset) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(CABLE_END_SIZE);
#ifdef F_OFD_SETLK
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
  if (errno != EINVAL) return false;
  fl.l_pid = 0;
#endif
  return fcntl(fd, F_SETLK, &fl) == 0;
}

}  // namespace

VirtualCable::VirtualCable(int fd, uint8_t* map, char end)
    : fd_(fd), map_(map), own_block_(map + cable_end_offset(end)),
      own_(view_of(own_block_)), other_(view_of(map + other_end_offset(end))),
      base_(load_base(own_block_)), mirvo_(load(map + CABLE_OFF_WIRING) != WIRING_LAPLINK) {}

VirtualCable::~VirtualCable() {
  put_le(own_block_ + END_HOLDER, 0, 4);
  munmap(map_, CABLE_SIZE);
  close(fd_);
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
    say(std::string("The end of the virtual cable must be a or b, not ") + end + ".");
    return nullptr;
  }
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (!create_cable(path)) return nullptr;
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) {
    say("Cannot open the virtual cable " + path + ": " + std::strerror(errno) + ".");
    return nullptr;
  }
  const std::string fault = cable_fault(fd);
  if (!fault.empty()) {
    say("The file " + path + fault + "; it is left as it is.");
    close(fd);
    return nullptr;
  }
  void* m = mmap(nullptr, CABLE_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (m == MAP_FAILED) {
    say("Cannot map the virtual cable " + path + ": " + std::strerror(errno) + ".");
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
    say(why);
    return nullptr;
  }
  put_le(map + offset + END_HOLDER, static_cast<uint32_t>(getpid()), 4);
  return new VirtualCable(fd, map, end);
}

}  // namespace mirvo
