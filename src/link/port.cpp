// port.cpp — choosing and opening this program's port: the virtual cable
// named in the environment, or the real port, or the per-user default cable.
#include "link/port.h"

#include "link/vcable_regs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/console.h"
#include "config/global.h"
#include "link/ppdev.h"
#include "link/porttrace.h"
#include "link/vcable.h"

namespace mirvo {

PortBackend* port_backend = nullptr;
VirtualCable* direct_cable = nullptr;
VirtualCable* held_cable = nullptr;

namespace {

pid_t opened_by = 0;  // the process that opened port_backend
bool real_port = false;  // port_backend is the real port

// A forked child that exits must not release its parent's end.
void close_port_at_exit() {
  if (getpid() == opened_by) close_port();
}

// The end named by $MIRVO_CABLE_END, else `default_end`; 0 after saying why.
char cable_end(char default_end) {
  const char* e = std::getenv("MIRVO_CABLE_END");
  if (!e || !*e) return default_end;
  if (std::strcmp(e, "a") == 0 || std::strcmp(e, "b") == 0) return e[0];
  say_line(std::string("MIRVO_CABLE_END must be a or b, not \"") + e + "\".");
  return 0;
}

// Makes the folder of the default cable, private to this user. An existing
// one must be ours and a real folder: it sits in a shared place like /tmp.
bool make_private_folder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) {
    say_line("Cannot create the folder " + folder + ": " + std::strerror(errno) + ".");
    return false;
  }
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    say_line("The folder " + folder + " is not a folder of this user; remove it or set MIRVO_CABLE.");
    return false;
  }
  return true;
}

PortBackend* open_default_cable(char end) {
  const std::string path = default_cable_path();
  if (!make_private_folder(path.substr(0, path.rfind('/')))) return nullptr;
  return open_vcable(path.c_str(), end);
}

}  // namespace

std::string default_cable_path() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run && run[0] == '/') return std::string(run) + "/mirvo/cable";
  return "/tmp/mirvo-" + std::to_string(geteuid()) + "/cable";
}

std::string usb_printer_note() {
  const std::vector<std::string> printers = usb_printers(ppdev_paths);
  if (printers.empty()) return "";
  return printers.front() +
         " is a USB printer adapter and cannot be used: it speaks only the printer protocol, and mirvo "
         "must set and read the cable's lines one by one. A parallel port on the board, on a PCI or PCI "
         "Express card, or on an ExpressCard can.";
}

std::string no_parallel_port_message() {
  const std::string usb = usb_printer_note();
  return (usb.empty() ? "" : usb + " ") +
         "This machine has no parallel port: the system lists none (if it has one, load its "
         "drivers: modprobe -a parport_pc ppdev). To use a virtual cable instead, set MIRVO_CABLE "
         "to its file.";
}

int open_port(char default_end, PortUser user) {
  close_port();
  const char* cable = std::getenv("MIRVO_CABLE");
  const bool cable_named = cable && *cable;
  bool fell_back = false;
  PortBackend* backend = nullptr;
  if (cable_named) {
    const char end = cable_end(default_end);
    if (!end) return -1;
    backend = open_vcable(cable, end);
  } else {
    std::string why;
    bool none_listed = false;
    backend = open_ppdev(ppdev_paths, static_cast<uint16_t>(print_port), user, &why, &none_listed);
    // A port state, a test or a link set up on a cable nobody asked for
    // would be a failure reported as success: only mirvo on a machine
    // without any port falls back, for demonstrations.
    if (!backend && !none_listed) {
      say_line("The parallel port at " + hex(print_port) + " cannot be used: " + why + ".");
      return -1;
    }
    if (!backend && user != PortUser::link) {
      say_line(no_parallel_port_message());
      return -1;
    }
    if (!backend) {
      const char end = cable_end(default_end);
      if (!end) return -1;
      const std::string usb = usb_printer_note();
      if (!usb.empty()) say_line(usb);
      say_line("No parallel port at " + hex(print_port) + ": " + why + "; using the virtual cable " +
          default_cable_path() + " instead.");
      backend = open_default_cable(end);
      fell_back = true;
    }
  }
  if (!backend) return -1;
  VirtualCable* cable_held = dynamic_cast<VirtualCable*>(backend);

  const char* trace = std::getenv("MIRVO_TRACE");
  if (trace && *trace) {
    PortBackend* traced = trace_port(backend, trace);
    if (traced) {
      backend = traced;
    } else {
      say_line(std::string("Cannot write the port trace ") + trace + ": " + std::strerror(errno) +
          "; going on without it.");
    }
  }
  port_backend = backend;
  real_port = !cable_named && !fell_back;
  direct_cable = dynamic_cast<VirtualCable*>(backend);
  held_cable = cable_held;
  static const bool hooked = (std::atexit(close_port_at_exit), true);
  (void)hooked;
  opened_by = getpid();
  return 0;
}

bool real_port_open() { return port_backend && real_port; }

std::string virtual_cable_line() {
  if (held_cable == nullptr) return "";
  return "Virtual cable: " + held_cable->path() + " (end " + std::string(1, held_cable->end()) +
         "), in place of a parallel port";
}

void close_port() {
  delete port_backend;
  port_backend = nullptr;
  direct_cable = nullptr;
  held_cable = nullptr;
}

void read_bios_lpt_table(uint16_t table[3]) {
  if (port_backend) {
    port_backend->lpt_table(table);
    return;
  }
  // Not open yet: what a port tool would find.
  const char* cable = std::getenv("MIRVO_CABLE");
  if (!cable || !*cable) {
    int numbers[3];
    uint16_t ecr[3];
    list_parports(ppdev_paths, table, numbers, ecr);
    return;
  }
  const char* e = std::getenv("MIRVO_CABLE_END");
  const int base = cable_file_base(cable, e && *e ? e[0] : 'a');
  table[0] = static_cast<uint16_t>(base >= 0 ? base : print_port);
  table[1] = 0;
  table[2] = 0;
}

}  // namespace mirvo
