// replace.cpp — atomic replacement of a file's content through a temporary
// file and rename(), and the plain byte-for-byte copy fcopy.
#include "config/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace mirvo {

namespace {

// Links are followed at most this deep, as the kernel does.
constexpr int MAX_LINK_DEPTH = 40;

// The folder part of `path` with its trailing '/', or "" for a bare name.
std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows symbolic links from `path` to the file they finally name, which
// need not exist (a dangling link is replaced by creating its target).
bool resolve_links(const char* path, std::string* target) {
  std::string p = path;
  for (int depth = 0; depth < MAX_LINK_DEPTH; ++depth) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = p;
      return true;
    }
    std::vector<char> buf(st.st_size > 0 ? st.st_size + 1 : 4096);
    ssize_t n = readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) return false;
    std::string link(buf.data(), n);
    p = link[0] == '/' ? link : folder_of(p) + link;
  }
  return false;
}

}  // namespace

int begin_replacement(const char* path, file_replacement* r) {
  r->out = nullptr;
  if (!resolve_links(path, &r->target)) return -1;
  std::string templ = folder_of(r->target) + ".cfg-rewrite.XXXXXX";
  int fd = mkstemp(templ.data());
  if (fd < 0) return -1;
  r->temp = templ;

  struct stat st;
  if (stat(r->target.c_str(), &st) == 0) {
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Only root may give a file away; anyone else keeps it as it comes.
    }
    fchmod(fd, st.st_mode & 07777);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  r->out = fdopen(fd, "wb");
  if (r->out == nullptr) {
    close(fd);
    unlink(r->temp.c_str());
    return -1;
  }
  return 0;
}

int commit_replacement(file_replacement* r) {
  bool ok = std::fflush(r->out) == 0 && !std::ferror(r->out) && fsync(fileno(r->out)) == 0;
  ok = std::fclose(r->out) == 0 && ok;
  r->out = nullptr;
  if (ok) ok = std::rename(r->temp.c_str(), r->target.c_str()) == 0;
  if (!ok) {
    const int why = errno;  // the caller tells the user why
    unlink(r->temp.c_str());
    errno = why;
    return -1;
  }
  // Make the rename itself survive a crash; the content is already safe.
  std::string folder = folder_of(r->target);
  int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

void abandon_replacement(file_replacement* r) {
  if (r->out != nullptr) std::fclose(r->out);
  r->out = nullptr;
  unlink(r->temp.c_str());
}

}  // namespace mirvo
