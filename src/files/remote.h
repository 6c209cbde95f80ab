// remote.h — the server's listing as the client reads it, entry by entry,
// and the templates that name a server path exactly or list a folder there.
#pragma once

#include <string>
#include <vector>

namespace mirvo {

// A server entry as its listing shows it.
struct RemoteEntry {
  std::string name;
  bool directory;
  std::string size;   // the 10-character size field
  std::string stamp;  // "yyyy/mm/dd hh:mm", the server's local time
};

// Asks the server for the listing of `template_` (M_DIR) and fills
// `entries` with its entries; a name the listing cannot hold ("." or "..",
// or with "/") is left out. `lines`, when given, gets the number of listing
// lines that came, those left out included. False when no listing came
// back whole.
bool remote_list(const std::string& template_, std::vector<RemoteEntry>* entries, int* lines = nullptr);

// The template that lists everything in the server's folder `path`.
std::string contents_template(const std::string& path);

// Whether `path` (relative to the server's current folder) is a folder there.
bool remote_is_dir(const char* path);

// The template that names exactly `path`: the wildcard characters of its
// last component ("*", "?", "[", backslash) escaped, and "./" in front of a
// path in drive form.
std::string exact_template(const std::string& path);

}  // namespace mirvo
