// fake_parport.h — a stand-in for the system's list of parallel ports and
// its device files, in a scratch folder, for tests of the real-port backend
// and of the programs on machines with and without ports.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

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
    paths = PpdevPaths{root + "/ports", root + "/dev", root + "/io"};
    mkdir(paths.devices.c_str(), 0755);
    mkdir((root + "/run").c_str(), 0777);
    chmod((root + "/run").c_str(), 0777);
  }

  // parport<n> with this base-addr text.
  void add_port(int n, const std::string& base_addr) {
    mkdir(paths.ports.c_str(), 0755);
    const std::string folder = paths.ports + "/parport" + std::to_string(n);
    mkdir(folder.c_str(), 0755);
    std::ofstream(folder + "/base-addr") << base_addr;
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
