// Writing a file exactly as a plain write does (`cat > file`): the kernel's
// open alone decides where the bytes go and who may write them, so links,
// hard links, owner, mode, attributes and refusals come out as every other
// program's writes do.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Mip.h"

namespace mip {

FileError::FileError(const std::string& path, int error)
    : Error("cannot write \"" + path + "\": " + std::strerror(error)),
      path_(path),
      reason_(std::strerror(error)),
      error_(error) {}

void write_file(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) throw FileError(path, errno);
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      // A device that takes nothing and reports no error would loop for
      // ever; `cat` reads that as a full device too.
      const int err = n < 0 ? errno : ENOSPC;
      ::close(fd);
      throw FileError(path, err);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Some file systems (NFS, full quotas) report a failed write only here.
  if (::close(fd) != 0) throw FileError(path, errno);
}

}  // namespace mip
