// listing_target.cpp — listing lines as the client reads them back and
// shows them on a terminal: any text, any page width. Nothing but
// printable bytes and line ends may reach the terminal.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "client/viewer.h"
#include "files/listing.h"
#include "fuzz.h"
#include "link/setup.h"

namespace mirvo::fuzz {

namespace {

// Marks the end of one input's output on the terminal.
constexpr char END_MARK[] = "\x1b<end of input>";

// A pseudo-terminal standing in for the console, and a reader that takes
// what reaches it, so that the viewer never waits on a full terminal.
class Console {
 public:
  Console() {
    struct termios t {};
    cfmakeraw(&t);
    require(openpty(&master_, &slave_, nullptr, &t, nullptr) == 0, "no pseudo-terminal");
    reader_ = std::thread([this] { take(); });
    reader_.detach();
  }

  // Runs `show` with standard output on the terminal; returns what it wrote.
  template <typename F>
  std::string capture(F show) {
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(slave_, STDOUT_FILENO);
    show();
    std::fflush(stdout);
    // The fuzzer's timer signal may cut a write to a full terminal short.
    for (size_t done = 0; done < sizeof END_MARK - 1;) {
      ssize_t n = write(STDOUT_FILENO, END_MARK + done, sizeof END_MARK - 1 - done);
      require(n > 0 || errno == EINTR, "terminal write failed");
      if (n > 0) done += static_cast<size_t>(n);
    }
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::unique_lock<std::mutex> lock(mutex_);
    seen_.wait(lock, [this] { return shown_.find(END_MARK) != std::string::npos; });
    std::string out = shown_.substr(0, shown_.find(END_MARK));
    shown_.erase(0, shown_.find(END_MARK) + sizeof END_MARK - 1);
    return out;
  }

 private:
  void take() {
    char buf[4096];
    for (;;) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      shown_.append(buf, static_cast<size_t>(n));
      seen_.notify_all();
    }
  }

  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable seen_;
  std::string shown_;
};

}  // namespace

int listing_input(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static Console console;
  const bool listing = data[0] & 1;
  page_width = static_cast<int16_t>(data[1] | data[2] << 8);
  page_length = 0;  // no paging: the prompt would wait for a key
  std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  text = text.c_str();  // the received text ends at its zero byte

  std::string shown = console.capture([&] { view(text.c_str(), listing); });
  for (char c : shown) {
    unsigned char u = static_cast<unsigned char>(c);
    require(c == '\n' || (u >= 32 && u != 127), "a control character reached the terminal");
  }
  // Each whole listing line the text starts with is one row: its name fitted
  // to the column, the size, date and time.
  if (listing) {
    size_t lines = 0;
    while (lines * LISTING_LINE + LISTING_LINE <= text.size()) ++lines;
    for (size_t i = 0; i < lines; ++i) {
      const char* line = text.c_str() + i * LISTING_LINE;
      int width = real_delka_jmena(line, 0);
      require(width >= 0 && width <= MAX_LISTED_NAME + 1, "a name longer than its field");
      size_field_value(line + NAME_FIELD);
      (void)is_dir_line(line);
    }
  }
  return 0;
}

}  // namespace mirvo::fuzz
