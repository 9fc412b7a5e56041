// mip::write_file: a plain write and nothing else. Each refusal comes with
// the system's reason and leaves everything as it was; a write lands in the
// file the kernel's open reaches, and every other thing a user can see
// (links, inode, owner, mode, extended attributes, inode flags) stays as it
// was.
//
// This program stands in for close and write, only while a test arms them:
// close then reports an input/output error (after closing), and write takes
// nothing and reports no error, as a device may.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Mip.h"
#include "TestFiles.h"

namespace {
bool fail_close = false;
bool write_takes_nothing = false;
}  // namespace

extern "C" int close(int fd) {
  using Close = int (*)(int);
  static const Close real = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
  const int r = real(fd);
  if (fail_close && r == 0) {
    errno = EIO;
    return -1;
  }
  return r;
}

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
  // A writer that retries such a device for ever gets an error after a while,
  // so that the test fails instead of hanging.
  static int taken_nothing = 0;
  if (write_takes_nothing && count > 0) {
    if (++taken_nothing > 1000) {
      errno = EIO;
      return -1;
    }
    return 0;
  }
  return real(fd, buf, count);
}

namespace {

namespace fs = std::filesystem;

const std::string kText = "new content\n";

// What a user can see of one directory entry, its bytes apart.
struct Entry {
  std::string meta;  // kind and mode, owner, inode, links, device, link text, attributes, flags
  std::string content;
  ino_t inode = 0;
  bool regular = false;
  bool operator==(const Entry& o) const { return meta == o.meta && content == o.content; }
};
using Tree = std::map<std::string, Entry>;

void PrintTo(const Entry& e, std::ostream* os) { *os << e.meta << " [" << e.content << "]"; }

std::string attributes(const std::string& p) {
  std::string names(4096, '\0');
  const ssize_t n = ::llistxattr(p.c_str(), names.data(), names.size());
  std::string out;
  for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names.c_str() + at)) + 1) {
    const char* name = names.c_str() + at;
    char value[256];
    const ssize_t v = ::lgetxattr(p.c_str(), name, value, sizeof value);
    out += std::string(" ") + name + "=" + (v >= 0 ? std::string(value, static_cast<std::size_t>(v)) : "?");
  }
  return out;
}

std::string inode_flags(const std::string& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  int flags = 0;
  const bool known = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (fd >= 0) ::close(fd);
  return known ? " flags " + std::to_string(flags) : "";
}

void describe(const std::string& dir, const std::string& under, Tree& tree) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string p = e.path().string();
    const std::string name = under + e.path().filename().string();
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) continue;
    Entry& out = tree[name];
    std::ostringstream s;
    s << std::oct << st.st_mode << std::dec << " " << st.st_uid << ":" << st.st_gid << " inode " << st.st_ino
      << " links " << st.st_nlink << " device " << st.st_rdev;
    out.inode = st.st_ino;
    if (S_ISLNK(st.st_mode)) {
      s << " -> " << fs::read_symlink(e.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      s << attributes(p) << inode_flags(p);
      out.content = slurp(p);
      out.regular = true;
    } else if (S_ISDIR(st.st_mode)) {
      describe(p, name + "/", tree);
    }
    out.meta = s.str();
  }
}

Tree snapshot(const std::string& dir) {
  Tree tree;
  describe(dir, "", tree);
  return tree;
}

// "ok", or the reason the write was refused.
std::string outcome_of(const std::string& path, const std::string& text) {
  try {
    mip::write_file(path, text);
    return "ok";
  } catch (const mip::FileError& e) {
    return e.reason();
  }
}

void put(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path) << text;
  ::chmod(path.c_str(), mode);
}

std::string why_not() { return std::strerror(errno); }

struct Case {
  const char* name;
  bool needs_root;  // to act as another user or for one, or to make a device
  bool as_nobody;
  // Prepares the case's directory; empty, or why this machine cannot hold
  // the case.
  std::function<std::string(const std::string& dir)> setup;
  const char* path;      // written, relative to the case's directory
  const char* refusal;   // the system's reason; nullptr when the write is done
  const char* lands_in;  // the file that then holds the text
  bool write_takes_nothing = false;
};

const char kOld[] = "old content, longer than the new\n";

const std::vector<Case> kCases = {
    {"new_file", false, false, [](const std::string&) { return std::string(); }, "f", nullptr, "f"},
    {"own_file_of_mode_640_truncated", false, false,
     [](const std::string& d) {
       put(d + "/f", kOld, 0640);
       return std::string();
     },
     "f", nullptr, "f"},
    {"link_followed_and_kept", false, false,
     [](const std::string& d) {
       put(d + "/real", kOld, 0604);
       return ::symlink("real", (d + "/f").c_str()) == 0 ? "" : why_not();
     },
     "f", nullptr, "real"},
    {"dangling_link_makes_its_target", false, false,
     [](const std::string& d) {
       return ::mkdir((d + "/out").c_str(), 0755) == 0 && ::symlink("out/result.rs", (d + "/f").c_str()) == 0
                  ? ""
                  : why_not();
     },
     "f", nullptr, "out/result.rs"},
    {"hard_links_in_step", false, false,
     [](const std::string& d) {
       put(d + "/f", kOld, 0644);
       return ::link((d + "/f").c_str(), (d + "/g").c_str()) == 0 ? "" : why_not();
     },
     "f", nullptr, "f"},
    {"extended_attribute_kept", false, false,
     [](const std::string& d) {
       put(d + "/f", kOld, 0644);
       return ::setxattr((d + "/f").c_str(), "user.origin", "kept", 4, 0) == 0
                  ? ""
                  : "no user attributes here: " + why_not();
     },
     "f", nullptr, "f"},
    {"inode_flag_kept", false, false,
     [](const std::string& d) {
       put(d + "/f", kOld, 0644);
       const int fd = ::open((d + "/f").c_str(), O_RDONLY | O_CLOEXEC);
       int flags = 0;
       const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                        (flags |= FS_NOATIME_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
       const std::string why = set ? "" : "no inode flags here: " + why_not();
       ::close(fd);
       return why;
     },
     "f", nullptr, "f"},
    {"owner_of_another_user_kept", true, false,
     [](const std::string& d) {
       put(d + "/f", kOld, 0640);
       return ::chown((d + "/f").c_str(), kOtherUser, kOtherUser) == 0 ? "" : why_not();
     },
     "f", nullptr, "f"},
    {"file_the_user_may_not_write", true, true,
     [](const std::string& d) {
       put(d + "/f", kOld, 0644);
       return ::chown((d + "/f").c_str(), kOtherUser, kOtherUser) == 0 ? "" : why_not();
     },
     "f", "Permission denied", nullptr},
    {"directory_in_its_place", false, false,
     [](const std::string& d) { return ::mkdir((d + "/f").c_str(), 0755) == 0 ? "" : why_not(); }, "f",
     "Is a directory", nullptr},
    {"link_loop", false, false,
     [](const std::string& d) {
       return ::symlink("g", (d + "/f").c_str()) == 0 && ::symlink("f", (d + "/g").c_str()) == 0 ? ""
                                                                                                : why_not();
     },
     "f", "Too many levels of symbolic links", nullptr},
    {"missing_directory", false, false, [](const std::string&) { return std::string(); }, "no/such/f",
     "No such file or directory", nullptr},
    {"full_device", true, false, [](const std::string& d) { return make_device(d + "/f", Device::Full); }, "f",
     "No space left on device", nullptr},
    // An empty file, so that the truncation a plain write makes too leaves
    // nothing to see.
    {"device_that_takes_nothing", false, false,
     [](const std::string& d) {
       put(d + "/f", "", 0644);
       return std::string();
     },
     "f", "No space left on device", nullptr, true},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WriteFileOutcome : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    top_ = make_temp_dir("write-file-");
    ASSERT_EQ(::chmod(top_.c_str(), 0755), 0);
  }
  void TearDown() override { fs::remove_all(top_); }
  std::string top_;
};

TEST_P(WriteFileOutcome, AsAPlainWrite) {
  const Case& c = GetParam();
  if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "acting as or for another user, or making a device, needs root";
  const std::string why = c.setup(top_);
  if (!why.empty()) GTEST_SKIP() << why;
  const Tree before = snapshot(top_);

  const ChildResult r = in_child(
      [&] {
        write_takes_nothing = c.write_takes_nothing;
        const std::string outcome = outcome_of(top_ + "/" + c.path, kText);
        write_takes_nothing = false;
        std::cerr << outcome;
        return 0;
      },
      [] { ::umask(022); }, c.as_nobody ? static_cast<int>(kNobody) : -1);

  const Tree after = snapshot(top_);
  if (c.refusal != nullptr) {
    EXPECT_EQ(r.err, c.refusal);
    EXPECT_EQ(after, before) << "a refused write changed something";
    return;
  }
  EXPECT_EQ(r.err, "ok");
  const auto target = after.find(c.lands_in);
  ASSERT_NE(target, after.end()) << c.lands_in << " not written";
  EXPECT_EQ(target->second.content, kText);
  for (const auto& [name, now] : after) {
    SCOPED_TRACE(name);
    const auto was = before.find(name);
    if (was == before.end()) {
      // Only the file written may be new: a plain create's.
      EXPECT_EQ(name, c.lands_in) << "left behind";
      struct stat st {};
      ASSERT_EQ(::stat((top_ + "/" + name).c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0644u);
      EXPECT_EQ(st.st_uid, ::geteuid());
      continue;
    }
    EXPECT_EQ(now.meta, was->second.meta);
    if (now.regular && now.inode == target->second.inode)
      EXPECT_EQ(now.content, kText);
    else
      EXPECT_EQ(now.content, was->second.content);
  }
  for (const auto& [name, was] : before) EXPECT_TRUE(after.count(name)) << name << " removed";
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFileOutcome, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class WriteFile : public testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir("write-file-"); }
  void TearDown() override {
    fail_close = false;
    fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
};

// A close that fails may mean the bytes never reached the disk.
TEST_F(WriteFile, FailedCloseIsAFailure) {
  fail_close = true;
  const std::string outcome = outcome_of(path("a"), kText);
  fail_close = false;
  EXPECT_EQ(outcome, std::strerror(EIO));
  EXPECT_EQ(entries(), std::vector<std::string>{"a"});
}

// Beyond the file size limit the write fails with its reason, once SIGXFSZ
// no longer kills the process; what was written up to the limit stays, as
// after any plain write.
TEST_F(WriteFile, SizeLimitCutsTheFile) {
  put(path("a"), kOld, 0644);
  const ChildResult r = in_child(
      [&] {
        std::cerr << outcome_of(path("a"), std::string(5000, 'x'));
        return 0;
      },
      [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      });
  EXPECT_EQ(r.err, "File too large");
  EXPECT_EQ(slurp(path("a")), std::string(1000, 'x'));
  EXPECT_EQ(entries(), std::vector<std::string>{"a"});
}

volatile sig_atomic_t interruptions = 0;

// A signal caught while the write waits cuts it short, or before any byte
// makes it fail with EINTR; neither may lose a byte. A slowly read pipe,
// reached by name through /proc, makes the write wait.
TEST_F(WriteFile, InterruptedAndShortWritesLoseNothing) {
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc here to name a pipe by";
  std::string text(4 << 20, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  int data[2];
  ASSERT_EQ(::pipe(data), 0);
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(data[0]);
    struct sigaction on_alarm {};
    on_alarm.sa_handler = [](int) { ++interruptions; };
    on_alarm.sa_flags = 0;  // no SA_RESTART: the write itself sees the signal
    ::sigaction(SIGALRM, &on_alarm, nullptr);
    const itimerval every{{0, 200}, {0, 200}};
    ::setitimer(ITIMER_REAL, &every, nullptr);
    const std::string outcome = outcome_of("/proc/self/fd/" + std::to_string(data[1]), text);
    const itimerval stop{};
    ::setitimer(ITIMER_REAL, &stop, nullptr);
    if (outcome != "ok") {
      std::fprintf(stderr, "%s\n", outcome.c_str());
      ::_exit(1);
    }
    ::_exit(interruptions > 0 ? 0 : 2);
  }
  ::close(data[1]);
  std::string got;
  std::vector<char> buf(1 << 16);
  for (;;) {
    const ssize_t n = ::read(data[0], buf.data(), buf.size());
    if (n > 0) {
      got.append(buf.data(), static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(data[0]);
  int raw = 0;
  ASSERT_EQ(::waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << (WEXITSTATUS(raw) == 2 ? "no signal came during the write" : "write refused");
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(got == text) << "bytes lost or out of order";
}

}  // namespace
