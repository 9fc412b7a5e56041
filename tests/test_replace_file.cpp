// mip::replace_file: the outcome of a plain write in every case, a new file
// renamed over the old one wherever that cannot be told apart, and nothing
// lost or left behind when such a write fails.
//
// This program stands in for two system calls, only while a test arms them:
// close reports an input/output error (after closing), and open refuses
// unnamed files, as a file system without them does.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Mip.h"
#include "TestFiles.h"

namespace {
bool fail_close = false;
bool refuse_unnamed = false;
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

extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  if (refuse_unnamed && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  using Open = int (*)(const char*, int, ...);
  static const Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
  return real(path, flags, mode);
}

namespace {

namespace fs = std::filesystem;

const std::string kText = "new content\n";

// The inode at the end of `path`'s links, 0 when there is none.
ino_t inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Everything a user could see of a directory's tree: names, kinds, link
// texts, owners, modes, link counts, access lists and contents.
void describe(const std::string& dir, const std::string& under, std::map<std::string, std::string>& seen) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string p = e.path().string();
    const std::string name = under + e.path().filename().string();
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) continue;
    std::ostringstream s;
    s << st.st_uid << ":" << st.st_gid << " " << std::oct << (st.st_mode & 0177777) << std::dec;
    if (S_ISLNK(st.st_mode)) {
      s << " -> " << fs::read_symlink(e.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      char acl[256];
      const ssize_t n = ::lgetxattr(p.c_str(), "system.posix_acl_access", acl, sizeof acl);
      s << " links " << st.st_nlink << " access list " << (n > 0 ? std::string(acl, n) : "none") << " ["
        << slurp(p) << "]";
    } else if (S_ISDIR(st.st_mode)) {
      describe(p, name + "/", seen);
    }
    seen[name] = s.str();
  }
}

std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> seen;
  describe(dir, "", seen);
  return seen;
}

// What writing a file has always meant: open it for writing, creating it
// when it is not there (through a link, the file the link names), truncate,
// write, close. "ok" or the system's reason.
std::string plain_write(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const int err = errno;
  if (::close(fd) != 0 || !written) return std::strerror(written ? errno : err);
  return "ok";
}

std::string replace(const std::string& path, const std::string& text) {
  try {
    mip::replace_file(path, text);
    return "ok";
  } catch (const mip::FileError& e) {
    return e.reason();
  }
}

void put(const std::string& path, const std::string& text, mode_t mode, uid_t uid = ::geteuid(),
         gid_t gid = ::getegid()) {
  std::ofstream(path) << text;
  ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// An access list granting kOtherUser read and write, in the kernel's
// encoding: a version, then (tag, permissions, id) entries in tag order.
bool give_access_list(const std::string& path) {
  const std::uint32_t none = 0xFFFFFFFF;
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const Entry entries[] = {{0x01, 6, none}, {0x02, 6, kOtherUser}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 4, none}};
  std::string blob(4, '\0');
  const std::uint32_t version = 2;
  std::memcpy(blob.data(), &version, 4);
  for (const Entry& e : entries) blob.append(reinterpret_cast<const char*>(&e), sizeof e);
  return ::setxattr(path.c_str(), "system.posix_acl_access", blob.data(), blob.size(), 0) == 0;
}

enum class As { Self, Root, Nobody };

// How the file at the end of the target's links came out: made where there
// was none, a new file in the old one's place, the old file written over,
// or left alone after a refusal.
enum class Route { Made, Replaced, InPlace, Refused };

struct Case {
  const char* name;
  As as;
  // Makes the target dir + "/f" and what goes with it; false when this file
  // system cannot hold what the case needs.
  std::function<bool(const std::string& dir)> setup;
  Route route;
  const char* refusal;  // the system's reason, for Route::Refused
};

const std::vector<Case> kCases = {
    {"nothing_there", As::Self, [](const std::string&) { return true; }, Route::Made, ""},
    {"own_file", As::Self,
     [](const std::string& d) {
       put(d + "/f", "old\n", 0640);
       return true;
     },
     Route::Replaced, ""},
    {"link_to_a_file", As::Self,
     [](const std::string& d) {
       put(d + "/real", "old\n", 0604);
       return ::symlink("real", (d + "/f").c_str()) == 0;
     },
     Route::Replaced, ""},
    {"link_to_a_file_not_there_yet", As::Self,
     [](const std::string& d) {
       return ::mkdir((d + "/out").c_str(), 0755) == 0 && ::symlink("out/result.rs", (d + "/f").c_str()) == 0;
     },
     Route::Made, ""},
    {"link_loop", As::Self,
     [](const std::string& d) {
       return ::symlink("g", (d + "/f").c_str()) == 0 && ::symlink("f", (d + "/g").c_str()) == 0;
     },
     Route::Refused, "Too many levels of symbolic links"},
    {"second_hard_link", As::Self,
     [](const std::string& d) {
       put(d + "/f", "old\n", 0644);
       return ::link((d + "/f").c_str(), (d + "/g").c_str()) == 0;
     },
     Route::InPlace, ""},
    {"access_list", As::Self,
     [](const std::string& d) {
       put(d + "/f", "old\n", 0644);
       return give_access_list(d + "/f");
     },
     Route::InPlace, ""},
    {"link_to_a_device", As::Self,
     [](const std::string& d) { return ::symlink("/dev/null", (d + "/f").c_str()) == 0; }, Route::InPlace, ""},
    {"directory_in_its_place", As::Self,
     [](const std::string& d) { return ::mkdir((d + "/f").c_str(), 0755) == 0; }, Route::Refused,
     "Is a directory"},
    {"read_only_directory", As::Nobody,
     [](const std::string& d) {
       put(d + "/f", "old\n", 0644, kNobody, kNobody);
       return ::chmod(d.c_str(), 0555) == 0;
     },
     Route::InPlace, ""},
    {"nothing_there_in_a_read_only_directory", As::Nobody, [](const std::string&) { return true; },
     Route::Refused, "Permission denied"},
    {"sticky_directory_file_of_another_user", As::Nobody,
     [](const std::string& d) {
       put(d + "/f", "old\n", 0666, kOtherUser, kOtherUser);
       return ::chmod(d.c_str(), 01777) == 0;
     },
     Route::InPlace, ""},
    {"own_read_only_file", As::Nobody,
     [](const std::string& d) {
       put(d + "/f", "old\n", 0444, kNobody, kNobody);
       return ::chown(d.c_str(), kNobody, kNobody) == 0;
     },
     Route::Refused, "Permission denied"},
    {"own_file_of_a_group_not_ones_own", As::Nobody,
     [](const std::string& d) {
       put(d + "/f", "old\n", 0664, kNobody, kOtherUser);
       return ::chown(d.c_str(), kNobody, kNobody) == 0;
     },
     Route::InPlace, ""},
    {"root_over_a_file_of_another_user", As::Root,
     [](const std::string& d) {
       put(d + "/f", "old\n", 0640, kOtherUser, kOtherUser);
       return true;
     },
     Route::Replaced, ""},
    {"root_over_a_set_user_id_file_of_another_user", As::Root,
     [](const std::string& d) {
       put(d + "/f", "old\n", 04764, kOtherUser, kOtherUser);
       return true;
     },
     Route::InPlace, ""},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LikeAPlainWrite : public testing::TestWithParam<Case> {};

TEST_P(LikeAPlainWrite, SameOutcomeAndTheSafeRouteWhereItIsOpen) {
  const Case& c = GetParam();
  if (c.as != As::Self && ::geteuid() != 0) GTEST_SKIP() << "acting as root or as another user needs root";
  const std::string top = make_temp_dir("replace-like-");
  ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
  const std::string ours = top + "/ours", plain = top + "/plain";
  for (const std::string& d : {ours, plain}) {
    ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
    if (!c.setup(d)) {
      fs::remove_all(top);
      GTEST_SKIP() << "this file system cannot hold the case: " << std::strerror(errno);
    }
  }
  const ino_t before = inode(ours + "/f");
  const std::map<std::string, std::string> untouched = snapshot(ours);
  const int uid = c.as == As::Nobody ? static_cast<int>(kNobody) : -1;

  const ChildResult by_us = in_child(
      [&] {
        std::cerr << replace(ours + "/f", kText);
        return 0;
      },
      {}, uid);
  const ChildResult by_plain = in_child(
      [&] {
        std::cerr << plain_write(plain + "/f", kText);
        return 0;
      },
      {}, uid);

  EXPECT_EQ(by_us.err, c.route == Route::Refused ? c.refusal : "ok");
  EXPECT_EQ(by_us.err, by_plain.err);
  EXPECT_EQ(snapshot(ours), snapshot(plain));
  const ino_t after = inode(ours + "/f");
  switch (c.route) {
    case Route::Made:
      EXPECT_EQ(before, 0u);
      EXPECT_NE(after, 0u);
      break;
    case Route::Replaced:
      EXPECT_NE(after, before) << "written in place where a new file could stand for the old one";
      break;
    case Route::InPlace:
      EXPECT_EQ(after, before) << "a new file in place of one it cannot stand for";
      break;
    case Route::Refused:
      EXPECT_EQ(snapshot(ours), untouched);
      break;
  }
  ::chmod(ours.c_str(), 0755);
  ::chmod(plain.c_str(), 0755);
  fs::remove_all(top);
}

INSTANTIATE_TEST_SUITE_P(Cases, LikeAPlainWrite, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class ReplaceFile : public testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir("replace-file-"); }
  void TearDown() override {
    fail_close = false;
    refuse_unnamed = false;
    fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Writes `size` bytes to each of `names` under a file size limit of 1000
  // bytes, in a child; returns how many writes raised.
  ChildResult beyond_the_size_limit(const std::vector<std::string>& names, std::size_t size,
                                    bool ignore_signal = true) const {
    return in_child(
        [&] {
          int refused = 0;
          for (const std::string& name : names) {
            try {
              mip::replace_file(path(name), std::string(size, 'x'));
            } catch (const mip::FileError& e) {
              ++refused;
              std::cerr << e.reason() << "\n";
            }
          }
          return refused;
        },
        [&] {
          if (ignore_signal) std::signal(SIGXFSZ, SIG_IGN);
          const rlimit limit{1000, 1000};
          ::setrlimit(RLIMIT_FSIZE, &limit);
        });
  }
  std::string dir_;
};

TEST_F(ReplaceFile, WritesANewFileAndReplacesAnOldOne) {
  mip::replace_file(path("a"), "one\n");
  EXPECT_EQ(slurp(path("a")), "one\n");
  ASSERT_EQ(::chmod(path("a").c_str(), 0640), 0);
  mip::replace_file(path("a"), "two\n");
  EXPECT_EQ(slurp(path("a")), "two\n");
  struct stat st {};
  ASSERT_EQ(::stat(path("a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Through a link: the file it names is replaced, the link stays.
  ASSERT_EQ(::symlink("a", path("link").c_str()), 0);
  mip::replace_file(path("link"), "three\n");
  EXPECT_EQ(slurp(path("a")), "three\n");
  ASSERT_EQ(::lstat(path("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(entries(), (std::vector<std::string>{"a", "link"}));
}

// A write that opens but cannot finish (here the file size limit, as on a
// full disk) leaves the old file whole and no partial file behind.
TEST_F(ReplaceFile, FailedWriteLeavesTheOldFile) {
  std::ofstream(path("a")) << "old\n";
  ASSERT_EQ(::symlink("/dev/full", path("full").c_str()), 0);
  const ChildResult r = beyond_the_size_limit({"a", "new", "full"}, 5000);
  EXPECT_EQ(r.status, 3) << "a write beyond the limit did not raise: " << r.err;
  EXPECT_EQ(r.err, "File too large\nFile too large\nNo space left on device\n");
  EXPECT_EQ(slurp(path("a")), "old\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"a", "full"}));
}

// Killed by the size limit's signal while writing: the new file had no name
// yet, so nothing is left of it.
TEST_F(ReplaceFile, KilledWriteLeavesNothing) {
  const int probe = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "this file system makes no unnamed files: " << std::strerror(errno);
  ::close(probe);
  std::ofstream(path("a")) << "old\n";
  for (const char* name : {"a", "new"}) {
    SCOPED_TRACE(name);
    const ChildResult r = beyond_the_size_limit({name}, 5000, false);
    EXPECT_EQ(r.status, 128 + SIGXFSZ);
    EXPECT_EQ(slurp(path("a")), "old\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"a"}));
  }
}

// A close that fails may mean the data never reached the disk: the new file
// must not take the old one's place.
TEST_F(ReplaceFile, FailedCloseKeepsTheOldFile) {
  std::ofstream(path("a")) << "old\n";
  fail_close = true;
  const std::string outcome = replace(path("a"), kText);
  fail_close = false;
  EXPECT_EQ(outcome, std::strerror(EIO));
  EXPECT_EQ(slurp(path("a")), "old\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"a"}));
}

// Where the file system makes no unnamed files, a named one stands in: the
// same outcome, and a failed write still removes it.
TEST_F(ReplaceFile, WithoutUnnamedFiles) {
  refuse_unnamed = true;
  std::ofstream(path("a")) << "old\n";
  ASSERT_EQ(::chmod(path("a").c_str(), 0600), 0);
  const ino_t before = inode(path("a"));
  EXPECT_EQ(replace(path("a"), kText), "ok");
  EXPECT_EQ(slurp(path("a")), kText);
  EXPECT_NE(inode(path("a")), before);
  struct stat st {};
  ASSERT_EQ(::stat(path("a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(replace(path("b"), kText), "ok");
  const ChildResult r = beyond_the_size_limit({"a", "c"}, 5000);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(slurp(path("a")), kText);
  EXPECT_EQ(entries(), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
