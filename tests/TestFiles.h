// Files and scratch directories for the tests.
#ifndef TESTS_TESTFILES_H
#define TESTS_TESTFILES_H

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// The whole content of a file; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A new empty directory under the system's temporary directory.
inline std::string make_temp_dir(const std::string& prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
  return tmpl;
}

// The machine's devices that tests write to, made afresh in a scratch
// directory so that no test writes through to the machine's own.
enum class Device {
  Null,  // takes every byte
  Full,  // opens, then fails every write with ENOSPC
};

// Makes `which` at `path`. Empty when made and found to behave as that
// device; otherwise why not, for the test to skip with: making a device
// needs root, and a file system mounted nodev refuses to open one.
inline std::string make_device(const std::string& path, Device which) {
  const dev_t number = makedev(1, which == Device::Null ? 3 : 7);
  if (::mknod(path.c_str(), S_IFCHR | 0666, number) != 0)
    return std::string("cannot make a device here: ") + std::strerror(errno);
  std::string why;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot open a device made here (mounted nodev?): ") + std::strerror(errno);
  } else {
    const ssize_t n = ::write(fd, "x", 1);
    const bool as_device = which == Device::Null ? n == 1 : n < 0 && errno == ENOSPC;
    struct stat st {};
    if (!as_device || ::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != number)
      why = "a device made here does not behave as the machine's";
    ::close(fd);
  }
  if (!why.empty()) ::unlink(path.c_str());
  return why;
}

#endif  // TESTS_TESTFILES_H
