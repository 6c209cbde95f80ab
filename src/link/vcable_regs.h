// vcable_regs.h — the virtual cable's register rules and the backend that
// applies them, in a header so that the block loops can call them inline:
// on the virtual cable a register access is a few loads and stores, and an
// out-of-line call per access would cost a large share of each strobe phase.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>

#include "link/backend.h"
#include "link/vcable_layout.h"

namespace mirvo {

namespace vcable_detail {

// The other program reads and writes these bytes concurrently: every access
// is a single-byte atomic, acquire on load and release on store.
inline uint8_t load(const uint8_t* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
inline void store(uint8_t* p, uint8_t v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }

// One end as a register read sees it: where its block lies and the two
// facts of its hardware (port kind, adapter), which never change while the
// cable is in use. Registers are loaded only when a rule needs them, so a
// status read on the MIRVO cable costs one load of the peer's control byte.
struct EndView {
  const uint8_t* block;
  uint8_t kind, twinbox;
};

inline uint8_t reg(const EndView& x, size_t field) { return load(x.block + field); }

inline EndView view_of(const uint8_t* block) {
  return EndView{block, load(block + END_KIND), load(block + END_TWINBOX)};
}

inline uint16_t load_base(const uint8_t* block) {
  return static_cast<uint16_t>(load(block + END_BASE) | load(block + END_BASE + 1) << 8);
}

// PS/2 port, or ECP port whose ECR selects PS/2 (1) or EPP (4) mode.
inline bool bidirectional(const EndView& x) {
  if (x.kind == KIND_PS2) return true;
  if (x.kind != KIND_ECP) return false;
  const int mode = reg(x, END_ECR) >> 5;
  return mode == 1 || mode == 4;
}

// The port's own data drivers are on unless it can and did turn them off.
inline bool port_drives(const EndView& x) {
  return !bidirectional(x) || !(reg(x, END_CONTROL) & 0x20);
}

// What an end puts on the cable's data lines. The TWINBOX adapter drives
// them from its latch while control bit 1 is set.
struct Drive {
  bool drives;
  uint8_t value;
};

inline Drive cable_drive(const EndView& x) {
  if (x.twinbox) return Drive{(reg(x, END_CONTROL) & 0x02) != 0, reg(x, END_LATCH)};
  return Drive{port_drives(x), reg(x, END_DATA)};
}

// The MIRVO cable's data lines: wired-AND of whoever drives, 0xFF (pulled
// up) when nobody does.
inline uint8_t lines(const EndView& e, const EndView& p) {
  uint8_t v = 0xFF;
  const Drive de = cable_drive(e), dp = cable_drive(p);
  if (de.drives) v &= de.value;
  if (dp.drives) v &= dp.value;
  return v;
}

inline uint8_t read_data(bool mirvo, const EndView& e, const EndView& p) {
  if (mirvo) return (e.twinbox || port_drives(e)) ? reg(e, END_DATA) : lines(e, p);
  return port_drives(e) ? reg(e, END_DATA) : 0xFF;
}

inline uint8_t read_status(bool mirvo, const EndView& e, const EndView& p) {
  if (mirvo) {
    uint8_t n = 0x0F;
    if (e.twinbox) {
      const uint8_t l = lines(e, p);
      n = (reg(e, END_CONTROL) & 0x08) ? (l & 0x0F) : (l >> 4);
    }
    return static_cast<uint8_t>(0x07 | ((reg(p, END_CONTROL) & 0x01) ? 0x80 : 0) | n << 3);
  }
  const Drive dp = cable_drive(p);
  const uint8_t v = dp.drives ? dp.value : 0xFF;
  return static_cast<uint8_t>(0x07 | (v & 0x0F) << 3 | ((v & 0x10) ? 0 : 0x80));
}

// A register write at offset `reg_off` from the base of the end `own`,
// whose block `block` is. The bench facts come from `own`, not from fresh
// loads: a load from the own line between the data and control stores
// would wait for that line while the peer is polling it.
inline void write_register(uint8_t* block, const EndView& own, uint16_t reg_off, uint8_t value) {
  switch (reg_off) {
    case REG_DATA:
      store(block + END_DATA, value);
      break;
    case REG_CONTROL:
      if (own.twinbox && (value & 0x08)) store(block + END_LATCH, load(block + END_DATA));
      store(block + END_CONTROL, value);
      break;
    case REG_ECR:
      if (own.kind == KIND_ECP) store(block + END_ECR, value);
      break;
    default:
      break;
  }
}

// A register read at offset `reg_off` from the end's base.
inline uint8_t read_register(bool mirvo, const EndView& e, const EndView& p, uint16_t reg_off) {
  switch (reg_off) {
    case REG_DATA:
      return read_data(mirvo, e, p);
    case REG_STATUS:
      return read_status(mirvo, e, p);
    case REG_CONTROL:
      return reg(e, END_CONTROL);
    case REG_ECR:
      return e.kind == KIND_ECP ? reg(e, END_ECR) : 0xFF;
    default:
      return 0xFF;
  }
}

// The doorbell. A status read that finds the other end silent for
// QUIET_POLL_NS sleeps on the other end's ring for at most NAP_NS, then reads
// again. A transfer changes the status within a microsecond, so it never
// sleeps on a quiet machine; on a busy one the sleeper gives its processor to
// the other end and is woken by that end's next write. The clock is read
// only every CLOCK_EVERY quiet polls.
constexpr int64_t QUIET_POLL_NS = 10'000;
constexpr long NAP_NS = 900'000;  // under 1 ms even with the kernel's timer slack
constexpr uint32_t CLOCK_EVERY = 64;

// Tells the processor this is a spin-wait: without it, the loads a tight
// poll has in flight are all thrown away when the other core writes the
// line, which costs more than the pause.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

class VirtualCable final : public PortBackend {
 public:
  // Takes over `fd` (locked on this end) and the mapping `map` of the cable
  // file `path`.
  VirtualCable(int fd, uint8_t* map, char end, const std::string& path);
  // Clears the holder, unmaps, and closes the descriptor, which drops the lock.
  ~VirtualCable() override;

  // "" while the file is whole and, with `path_too`, its path still names
  // it; otherwise one sentence saying what became of it.
  std::string trouble(bool path_too);

  // The cable file's path as it was opened, and the end held ('a' or 'b').
  const std::string& path() const { return path_; }
  char end() const { return end_; }

  uint8_t in(uint16_t address) override {
    const uint16_t reg_off = static_cast<uint16_t>(address - base_);
    const uint8_t v = read_register(mirvo_, own_, other_, reg_off);
    if (reg_off == REG_STATUS) watch(v);
    return v;
  }

  // The store, then the doorbell: rung only when the other end has said it
  // sleeps. The fence orders the store before the look at its flag; a
  // sleeper raises the flag before its last look at the registers, so one
  // of the two always sees the other.
  void out(uint16_t address, uint8_t value) override {
    write_register(own_block_, own_, static_cast<uint16_t>(address - base_), value);
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    if (__atomic_load_n(other_napping_, __ATOMIC_SEQ_CST) != 0) ring();
    quiet_polls_ = 0;  // we just spoke: the answer is worth polling for
    quiet_since_ns_ = 0;
  }

  // What nap_while_alone found.
  enum class Alone { held, opened, slept };

  // For long waits. When no program holds the other end, no line can move,
  // so this sleeps until a program opens the cable file, a signal comes, or
  // `ms` milliseconds pass (opened, or slept); the doorbell's 1 ms naps would
  // cost a waiting server a few percent of a core for nothing. Returns held
  // at once when the other end is held, or when that cannot be told.
  Alone nap_while_alone(int ms);

  void lpt_table(uint16_t table[3]) override {
    table[0] = base_;
    table[1] = 0;
    table[2] = 0;
  }

 private:
  // A status that stays the same read after read means the other end is
  // silent: poll a while, then sleep on its doorbell between reads.
  void watch(uint8_t status) {
    if (status != last_status_) {
      last_status_ = status;
      quiet_polls_ = 0;
      quiet_since_ns_ = 0;
      return;
    }
    if (++quiet_polls_ % CLOCK_EVERY != 0) {
      spin_pause();
      return;
    }
    quiet(status);
  }

  // The slow part of a quiet poll: the clock, and the sleep when the other
  // end has been silent long enough. Ends the program when the file was cut
  // short under it.
  void quiet(uint8_t status);

  // Bumps the own ring and wakes the other end's sleep on it.
  void ring();

  // True when the other end's lock is taken, or the process named in its
  // holder field lives (a program that writes without locking); true also
  // when the lock cannot be tested.
  bool other_end_held();

  int fd_;  // the one descriptor of the file for the whole run: it holds the lock
  uint8_t* map_;
  uint8_t* own_block_;
  EndView own_, other_;  // the bench facts are read once, registers never cached
  uint16_t base_;
  bool mirvo_;
  uint32_t* own_ring_;
  const uint32_t* other_ring_;
  uint32_t* own_napping_;
  const uint32_t* other_napping_;
  std::string path_;
  char end_;
  uint8_t last_status_ = 0;
  uint32_t quiet_polls_ = 0;
  int64_t quiet_since_ns_ = 0;  // when the status last changed, once a quiet poll read the clock; 0 before
  uint32_t naps_ = 0;
  int opens_fd_ = -1;  // inotify, watching the file for opens; -1 before the first long wait
  bool opens_unwatchable_ = false;
};


}  // namespace vcable_detail

using vcable_detail::VirtualCable;

// Set once the held cable's file was found cut short under it (a bus error
// in its mapping, or its size); its mapping is private zeros from then on.
extern std::atomic<bool> cable_cut_short;

// The virtual cable this program holds, whether traced or not; null when
// the port in use is not one.
extern VirtualCable* held_cable;

// The virtual cable when it is the port in use and nothing wraps it (no
// trace); null otherwise. The link's hot paths call it directly, inline.
extern VirtualCable* direct_cable;

// port_in and port_out, inline on the virtual cable.
inline uint8_t link_in(uint16_t address) {
  return direct_cable ? direct_cable->in(address) : port_in(address);
}
inline void link_out(uint16_t address, uint8_t value) {
  if (direct_cable) {
    direct_cable->out(address, value);
  } else {
    port_out(address, value);
  }
}

}  // namespace mirvo
