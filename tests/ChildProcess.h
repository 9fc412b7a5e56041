// Running a piece of a test in a forked child, optionally as another user:
// what an ordinary user meets (read-only directories, files of others) cannot
// be seen from a process that runs as root.
#ifndef TESTS_CHILDPROCESS_H
#define TESTS_CHILDPROCESS_H

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

// Users the tests act as: "nobody", and a second ordinary user that owns
// files the first may not take over. Neither needs an entry in /etc/passwd.
constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 65533;

struct ChildResult {
  int status;       // the exit status, or 128 + the signal that ended the child
  std::string err;  // what the child wrote on standard error
};

// Runs `body` in a forked child and returns its exit status and standard
// error. `before` runs first, with the test's own rights (to open files or set
// limits); then, when `uid` is given, the child drops to that user and group
// with no supplementary groups.
inline ChildResult in_child(const std::function<int()>& body, const std::function<void()>& before = {},
                            int uid = -1) {
  std::cout.flush();
  std::fflush(nullptr);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {-1, "pipe failed"};
  const pid_t child = ::fork();
  if (child < 0) return {-1, "fork failed"};
  if (child == 0) {
    ::close(pipe_fds[0]);
    ::dup2(pipe_fds[1], 2);
    ::close(pipe_fds[1]);
    if (before) before();
    if (uid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(uid)) != 0 ||
                     ::setuid(static_cast<uid_t>(uid)) != 0)) {
      std::perror("dropping to another user");
      ::_exit(125);
    }
    int status = 126;
    try {
      status = body();
    } catch (const std::exception& e) {
      std::cerr << "uncaught: " << e.what() << std::endl;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status);
  }
  ::close(pipe_fds[1]);
  std::string err;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
    if (n > 0) err.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  ::close(pipe_fds[0]);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), err};
}

#endif  // TESTS_CHILDPROCESS_H
