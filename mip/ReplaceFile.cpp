// Writing a file so that the result is the one a plain write gives, but,
// wherever that cannot be told apart, by writing a new file beside the old
// one and renaming it over: a failed write (a full disk, the size limit)
// then leaves the earlier file whole instead of cut.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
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

namespace {

[[noreturn]] void fail(const std::string& path, int err) { throw FileError(path, err); }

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

// Closes fd keeping errno; for the clean-up paths, whose own failure adds
// nothing to the error being reported.
void close_quietly(int fd) {
  const int err = errno;
  ::close(fd);
  errno = err;
}

void unlink_quietly(const std::string& name) {
  const int err = errno;
  ::unlink(name.c_str());
  errno = err;
}

std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string base_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The name of the file that opening `path` reaches: the chain of symbolic
// links it ends in followed, as the system follows it, to a name that is not
// a link, which need not exist (a dangling link). False with errno ELOOP
// after the system's own limit of 40 links, or with the error of reading a
// link.
bool final_name(const std::string& path, std::string& name) {
  name = path;
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(name.c_str(), to.data(), to.size());
    if (n < 0) return false;
    to.resize(static_cast<std::size_t>(n));
    name = to.empty() || to[0] == '/' ? to : directory_of(name) + "/" + to;
  }
  errno = ELOOP;
  return false;
}

// A name for a new file beside `base` in `dir`: ".<base>.<6 characters>",
// or ".tmp.<6>" when that would be too long a name.
std::string temporary_name(const std::string& dir, const std::string& base) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // One sequence per thread: files may be written from several at once.
  thread_local unsigned long long seed = 0;
  if (seed == 0) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    seed = static_cast<unsigned long long>(now.tv_nsec) ^
           (static_cast<unsigned long long>(now.tv_sec) << 20) ^
           (static_cast<unsigned long long>(::getpid()) << 40) ^ 1;
  }
  std::string suffix;
  for (int k = 0; k < 6; ++k) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    suffix += kChars[(seed >> 33) % (sizeof kChars - 1)];
  }
  const std::string stem = base.size() + 8 <= NAME_MAX ? "." + base + "." : ".tmp.";
  return dir + "/" + stem + suffix;
}

// Gives an unnamed file (O_TMPFILE) the name `name`; false with errno
// (EEXIST when the name is taken). Linking through /proc needs no privilege;
// AT_EMPTY_PATH serves where /proc is not mounted and the process may use it.
bool link_unnamed(int fd, const std::string& name) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

bool ownership_error(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// What preparing the new file came to.
enum class Staged {
  named,   // the text is in a complete, closed file named `temp`
  closed,  // the directory or the ownership rules the rename route out;
           // nothing was left behind
};

// A file of the old file's owner, group and mode (or, without `old`, of a
// plain create's), holding `text`, in `dir`, under a temporary name set in
// `temp`. The file is made unnamed where the file system allows, so that a
// process killed while writing it leaves nothing; it is named only once it
// is complete. Raises FileError for `path` when the text cannot be written,
// leaving nothing behind.
Staged stage(const std::string& path, const std::string& dir, const std::string& base,
             const struct stat* old, const std::string& text, std::string& temp) {
  bool unnamed = true;
  for (;;) {
    int fd = -1;
    if (unnamed) {
      fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
      // File systems without unnamed files say so in one of these ways.
      if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        unnamed = false;
        continue;
      }
    } else {
      for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temporary_name(dir, base);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
      }
    }
    if (fd < 0) {
      if (old != nullptr && ownership_error(errno)) return Staged::closed;
      fail(path, errno);
    }
    // Discards the new file; it has a name only when made named.
    auto discard = [&] {
      close_quietly(fd);
      if (!unnamed) unlink_quietly(temp);
    };

    if (old != nullptr) {
      struct stat now {};
      bool same = ::fstat(fd, &now) == 0;
      // The new file must end as the old one: same owner and group (given
      // back where the process may), same mode, and no access list, which a
      // rename could neither keep nor make up.
      if (same && (now.st_uid != old->st_uid || now.st_gid != old->st_gid))
        same = ::fchown(fd, now.st_uid != old->st_uid ? old->st_uid : static_cast<uid_t>(-1),
                        now.st_gid != old->st_gid ? old->st_gid : static_cast<gid_t>(-1)) == 0;
      if (same) same = ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) < 0;
      if (same) same = ::fchmod(fd, old->st_mode & 07777) == 0;
      if (!same) {
        discard();
        return Staged::closed;
      }
    }
    if (!write_all(fd, text)) {
      discard();
      fail(path, errno);
    }
    if (unnamed) {
      bool linked = false;
      for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
        temp = temporary_name(dir, base);
        linked = link_unnamed(fd, temp);
        if (!linked && errno != EEXIST) break;
      }
      if (!linked) {
        // No way to name an unnamed file here: start again with a named one.
        close_quietly(fd);
        unnamed = false;
        continue;
      }
    }
    if (::close(fd) != 0) {
      unlink_quietly(temp);
      fail(path, errno);
    }
    return Staged::named;
  }
}

// Puts the complete file `temp` in the place of `target`; 0, or the error
// of the rename with `temp` removed.
int put_in_place(const std::string& temp, const std::string& target) {
  if (::rename(temp.c_str(), target.c_str()) == 0) return 0;
  const int err = errno;
  unlink_quietly(temp);
  return err;
}

// A rename that the directory refuses for want of rights (a sticky
// directory, for one) or that cannot be made there.
bool rename_refused(int err) {
  return err == EPERM || err == EACCES || err == EROFS || err == EBUSY || err == EXDEV;
}

// Whether the file open on fd, found at the end of `path`'s links as
// `target`, can be replaced by a new file without a difference a plain
// write would not make: a regular file under one name only, without
// set-user or set-group bits (a plain write may clear them or not, by the
// writer's privileges) and without an access list.
bool replaceable(int fd, const struct stat& st, const std::string& target) {
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || (st.st_mode & (S_ISUID | S_ISGID)) != 0) return false;
  struct stat at {};
  if (::stat(target.c_str(), &at) != 0 || at.st_dev != st.st_dev || at.st_ino != st.st_ino) return false;
  return ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) < 0;
}

// An open file, closed on every way out unless handed on.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) close_quietly(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

void replace_file(const std::string& path, const std::string& text) {
  // Opening the file as it stands answers every question a plain write would
  // ask first (may this process write it, is it a directory, a link loop),
  // with the same reasons.
  OpenFile file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  std::string target, temp;
  if (file.get() < 0) {
    if (errno != ENOENT) fail(path, errno);
    // Nothing there, or a link to nothing: the file at the end of the links
    // is made, and a link stays a link.
    if (!final_name(path, target)) fail(path, errno);
    stage(path, directory_of(target), base_of(target), nullptr, text, temp);
    if (const int err = put_in_place(temp, target)) fail(path, err);
    return;
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) fail(path, errno);
  if (final_name(path, target) && replaceable(file.get(), st, target) &&
      stage(path, directory_of(target), base_of(target), &st, text, temp) == Staged::named) {
    const int err = put_in_place(temp, target);
    if (err == 0) return;  // the old file was opened only to ask
    if (!rename_refused(err)) fail(path, err);
  }

  // The plain write, wherever a new file could not pass for the old one.
  const bool regular = S_ISREG(st.st_mode);
  if ((regular && ::ftruncate(file.get(), 0) != 0) || !write_all(file.get(), text)) fail(path, errno);
  if (::close(file.release()) != 0) fail(path, errno);
}

}  // namespace mip
