// A call run in a child process, for faults that end or change a process: a
// kill at a chosen moment, or an unprivileged user (CI runs as root).
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>

namespace varlo::test {

// The user the permission cases run as.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

struct ChildEnd {
  int status = -1;  // the exit status, or -1 when a signal ended the child
  int signal = 0;
  std::string out;  // what the call returned
};

// Runs `f` (returning a std::string) in a child process and gives back how
// the child ended and what `f` returned. With `user`, the child first drops
// every privilege to that user and kNogroup, as `setpriv --reuid --regid
// --clear-groups` does (with `--groups=GROUP` when `group` is given); the
// child ends with status 99 if it cannot.
template <typename F>
ChildEnd InChild(F f, std::optional<uid_t> user = std::nullopt,
                 std::optional<gid_t> group = std::nullopt) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    gid_t groups[1] = {group.value_or(0)};
    if (user &&
        (setgroups(group ? 1 : 0, groups) != 0 || setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
         setresuid(*user, *user, *user) != 0))
      _exit(99);
    std::string out = f();
    for (std::size_t done = 0; done < out.size();) {
      ssize_t n = write(pipeFds[1], out.data() + done, out.size() - done);
      if (n <= 0) _exit(98);
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(pipeFds[1]);
  ChildEnd end;
  char buf[4096];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) end.out.append(buf, n);
  close(pipeFds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) end.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) end.signal = WTERMSIG(wstatus);
  return end;
}

}  // namespace varlo::test
