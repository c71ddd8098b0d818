/*
 * Starts a helper with its output redirected, and offers a pidfd to watch it by. spawn itself
 * reports only a log that cannot be opened or a failed fork; later trouble in the child shows as
 * exit status kCannotRun when the caller waits for it.
 */
#include "solver/spawn.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace pqe_core {

std::string error_text(int err) { return std::system_category().message(err); }

pid_t spawn(const std::vector<std::string> &args, const std::string &dir, int out_fd, const std::string &log,
            std::string &why) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log_fd < 0) {
    why = "cannot make " + log + ": " + error_text(errno);
    return -1;
  }
  if (out_fd < 0) out_fd = log_fd;
  sigset_t all, old;
  sigfillset(&all);
  // Blocked across the fork, so that no handler of the caller runs in the child before the
  // defaults are set.
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // A parent that died before prctl took effect would send no signal; the changed parent pid
    // reveals it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(kCannotRun);
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    if (dup2(out_fd, STDOUT_FILENO) < 0 || dup2(log_fd, STDERR_FILENO) < 0 || chdir(dir.c_str()) != 0 ||
        sigprocmask(SIG_SETMASK, &none, nullptr) != 0)
      _exit(kCannotRun);
    execv(argv[0], argv.data());
    _exit(kCannotRun);
  }
  // Saved at once, since the calls below may overwrite errno.
  const int fork_error = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(log_fd);
  if (pid < 0) why = "cannot start a process: " + error_text(fork_error);
  return pid;
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace pqe_core
