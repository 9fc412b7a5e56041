// Replacing a file's contents in one step, so that a failed write never
// leaves a cut file behind nor loses what was there before.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Mip.h"

namespace mip {

namespace {

[[noreturn]] void fail(const std::string& path, const char* step, int err) {
  throw Error("cannot write \"" + path + "\": " + step + ": " + std::strerror(err));
}

// Writes all of `text` to fd; false with errno set on a failed write.
bool write_all(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// A device or a pipe cannot be replaced: it is written straight through.
void write_through(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) fail(path, "open", errno);
  if (!write_all(fd, text)) {
    const int err = errno;
    ::close(fd);
    fail(path, "write", err);
  }
  if (::close(fd) != 0) fail(path, "close", errno);
}

// A new file beside `target`, created exclusively with mode 0666 less the
// umask, as a plain create would make it (mkstemp makes 0600, and reading the
// umask back means changing it). Sets `temp` to its name.
int create_beside(const std::string& target, std::string& temp) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // ".<name>.<6 characters>", unless that would be too long a name.
  const std::string stem = base.size() + 8 <= NAME_MAX ? "." + base + "." : ".tmp.";
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                            (static_cast<unsigned long long>(now.tv_sec) << 20) ^
                            (static_cast<unsigned long long>(::getpid()) << 40);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    for (int k = 0; k < 6; ++k) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      suffix += kChars[(seed >> 33) % (sizeof kChars - 1)];
    }
    temp = dir + stem + suffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

void replace_file(const std::string& path, const std::string& text) {
  std::string target = path;
  struct stat old {};
  const bool existed = ::stat(path.c_str(), &old) == 0;
  if (existed) {
    if (S_ISDIR(old.st_mode)) fail(path, "open", EISDIR);
    if (!S_ISREG(old.st_mode)) return write_through(path, text);
    // A link to a file: replace the file it names and keep the link, as
    // writing through the link would.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }

  std::string temp;
  const int fd = create_beside(target, temp);
  if (fd < 0) fail(path, "create", errno);
  const char* step = nullptr;
  if (!write_all(fd, text)) step = "write";
  // The replacement keeps the permissions of the file it replaces.
  else if (existed && ::fchmod(fd, old.st_mode & 07777) != 0) step = "chmod";
  int err = errno;
  if (::close(fd) != 0 && step == nullptr) {
    step = "close";
    err = errno;
  }
  if (step == nullptr && ::rename(temp.c_str(), target.c_str()) != 0) {
    step = "rename";
    err = errno;
  }
  if (step != nullptr) {
    ::unlink(temp.c_str());
    fail(path, step, err);
  }
}

}  // namespace mip
