// fake_parport.h — a stand-in for the system's list of parallel ports and
// its device files, in a scratch folder, for tests of the real-port backend
// and of the programs on machines with and without ports; with the model of
// the kernel's driver behind a port (fake_kernel.h).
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
#include "fake_kernel.h"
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

}  // namespace mirvo::testing
