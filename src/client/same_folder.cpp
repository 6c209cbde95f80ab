// same_folder.cpp — the marker-file test for one folder seen from both sides.
#include "client/same_folder.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "client/entry.h"
#include "files/remote.h"
#include "link/setup.h"

namespace mirvo {

namespace {

// A lower-case name no other file has: the server may show names folded.
std::string marker_name() {
  static unsigned counter = 0;
  std::random_device random;
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  char name[96];
  std::snprintf(name, sizeof name, "mirvo-same-folder-%ld-%u-%llx-%08x.tmp", static_cast<long>(getpid()), ++counter,
                static_cast<unsigned long long>(now), random());
  return name;
}

}  // namespace

bool same_folder_as_server() {
  if (std::strcmp(local_machine, remote_machine) != 0) return false;
  std::string name = marker_name();
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  std::vector<RemoteEntry> entries;
  remote_list(exact_template(name), &entries);
  unlink(name.c_str());
  for (const RemoteEntry& e : entries)
    if (strcasecmp(e.name.c_str(), name.c_str()) == 0) return true;
  return false;
}

}  // namespace mirvo
