// stand_in.h — the other end of the link inside the test's own process: a
// LinkStandIn whose far side is a script run on a thread of its own. The
// side under test runs its real code in-process (no cable, no child), so a
// failing test names its cause; the script reads and answers words, longs,
// counted strings and file data as a peer on the cable would.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "config/global.h"
#include "link/primitives.h"
#include "protocol/words.h"

namespace mirvo::testing {

// One direction of the link: bytes written wait until read, for at most a
// generous deadline (then the reader throws: the other end never sent).
class ByteQueue {
 public:
  void put(const uint8_t* bytes, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.insert(bytes_.end(), bytes, bytes + n);
    ready_.notify_all();
  }
  void take(uint8_t* bytes, size_t n, const char* who) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ready_.wait_for(lock, std::chrono::seconds(30), [&] { return closed_ || bytes_.size() >= n; }) ||
        bytes_.size() < n)
      throw std::runtime_error(std::string(who) + " waited in vain for " + std::to_string(n) + " bytes");
    for (size_t i = 0; i < n; ++i) {
      bytes[i] = bytes_.front();
      bytes_.pop_front();
    }
  }
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<uint8_t> bytes_;
  bool closed_ = false;
};

// A scripted peer in place of the cable while it lives (link_stand_in).
// `script` runs on its own thread; what it finds wrong it throws, and
// failure() then says what (empty when the script ran to its end).
class ScriptedPeer : public LinkStandIn {
 public:
  explicit ScriptedPeer(std::function<void(ScriptedPeer&)> script) {
    link_stand_in = this;
    thread_ = std::thread([this, script] {
      try {
        script(*this);
      } catch (const std::exception& e) {
        failure_ = e.what();
      }
      to_side_.close();
    });
  }
  ~ScriptedPeer() override {
    finish();
    link_stand_in = nullptr;
  }
  // Waits for the script's end; what went wrong, or "".
  const std::string& finish() {
    if (thread_.joinable()) {
      to_peer_.close();
      thread_.join();
    }
    return failure_;
  }

  // The side under test's end.
  void read(uint8_t* block, int32_t n) override { to_side_.take(block, static_cast<size_t>(n), "the side"); }
  void write(const uint8_t* block, int32_t n) override { to_peer_.put(block, static_cast<size_t>(n)); }

  // The script's end, most significant byte first as on the cable.
  std::vector<uint8_t> take(size_t n) {
    std::vector<uint8_t> bytes(n);
    to_peer_.take(bytes.data(), n, "the peer");
    return bytes;
  }
  void give(const uint8_t* bytes, size_t n) { to_side_.put(bytes, n); }
  uint16_t word() {
    auto b = take(2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
  }
  void send_word(uint16_t w) {
    const uint8_t b[2] = {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)};
    give(b, 2);
  }
  uint32_t long_word() {
    auto b = take(4);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  }
  void send_long(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v)};
    give(b, 4);
  }
  // A word that must be `expected`.
  void expect_word(uint16_t expected, const char* what) {
    uint16_t got = word();
    if (got != expected)
      throw std::runtime_error(std::string("expected ") + what + ", got word " + std::to_string(got));
  }
  // A counted string the side sends: its length echoed, its text taken.
  std::string string() {
    uint16_t length = word();
    send_word(length);
    auto b = take(length);
    return std::string(reinterpret_cast<const char*>(b.data()), strnlen(reinterpret_cast<const char*>(b.data()), length));
  }
  // A counted string for the side: the echo must be its length.
  void send_string(const std::string& text) {
    uint16_t length = static_cast<uint16_t>(text.size() + 1);
    send_word(length);
    if (word() != length) throw std::runtime_error("the side refused the string " + text);
    give(reinterpret_cast<const uint8_t*>(text.c_str()), length);
  }
  // The data of one file the side sends once its header was answered with
  // M_OK: block lengths echoed, blocks taken and acknowledged, up to the
  // empty block or `size` bytes. What came.
  std::string file_data(uint32_t size) {
    std::string data;
    for (;;) {
      uint32_t n = long_word();
      send_long(n);
      if (n == 0) return data;
      auto b = take(n);
      if (_checksum) long_word();
      data.append(reinterpret_cast<const char*>(b.data()), n);
      send_word(M_OK);
      if (data.size() >= size) return data;
    }
  }
  // The data of one file for the side after it answered M_OK: blocks of at
  // most `block` bytes, each acknowledged.
  void send_file_data(const std::string& data, uint32_t block) {
    for (size_t at = 0; at < data.size();) {
      uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, data.size() - at));
      send_long(n);
      if (long_word() != n) throw std::runtime_error("the side refused a block");
      give(reinterpret_cast<const uint8_t*>(data.data() + at), n);
      if (_checksum) throw std::runtime_error("send_file_data sends without CRC only");
      expect_word(M_OK, "M_OK for a block");
      at += n;
    }
  }

 private:
  ByteQueue to_side_, to_peer_;
  std::string failure_;
  std::thread thread_;
};

}  // namespace mirvo::testing
