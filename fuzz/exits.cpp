#include "fuzz/exits.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

// The inline 8-bit coverage counters of every instrumented object; the
// linker defines these bounds of the section.
extern "C" uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern "C" uint8_t __stop___sancov_cntrs[] __attribute__((weak));
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" FILE *__real_fopen(const char *path, const char *mode);
extern "C" FILE *__real_fmemopen(void *buf, size_t size, const char *mode);
extern "C" int __real_fclose(FILE *fp);

namespace fuzz {
namespace {

// Memory shared with the children: how the last child ended and its counters.
struct Shared {
  int ended_by_runner;  // 1 when the child left through end_child
  int status;
  uint8_t counters[1];
};

Shared *shared = nullptr;
int report_fd = 2;
bool in_child = false;
const ExitCheck *child_check = nullptr;
bool catching = false;
// Files open in a catch_exit body: an exit() leaves them to the harness.
std::set<FILE *> open_files;

struct ExitCalled {
  int status;
};

void close_left_files() {
  for (FILE *fp : open_files) __real_fclose(fp);
  open_files.clear();
}

size_t counters_size() {
  return __start___sancov_cntrs ? static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs) : 0;
}

void map_shared() {
  if (shared) return;
  void *p = mmap(nullptr, sizeof(Shared) + counters_size(), PROT_READ | PROT_WRITE,
                 MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    report("cannot map memory for the children: %s\n", strerror(errno));
    abort();
  }
  shared = static_cast<Shared *>(p);
}

[[noreturn]] void end_child(int status) {
  fflush(nullptr);
  // The check may end in exit() itself: it runs once.
  const ExitCheck *check = child_check;
  child_check = nullptr;
  if (check && *check) (*check)(status);
  fflush(nullptr);
  if (counters_size()) memcpy(shared->counters, __start___sancov_cntrs, counters_size());
  shared->status = status;
  shared->ended_by_runner = 1;
  _exit(status);
}

[[noreturn]] void child_main(const std::function<int()> &body, unsigned cpu_seconds) {
  in_child = true;
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // a fuzzer stopped by its own timeout takes the child along
  struct rlimit cpu = {cpu_seconds, cpu_seconds + 1};
  setrlimit(RLIMIT_CPU, &cpu);
  end_child(body());
}

}  // namespace

int catch_exit(const std::function<int()> &body) {
  catching = true;
  int status = 0;
  try {
    status = body();
  } catch (const ExitCalled &e) {
    status = e.status;
  }
  catching = false;
  close_left_files();
  return status;
}

int run_in_child(const std::function<int()> &body, unsigned cpu_seconds, const ExitCheck &at_exit) {
  map_shared();
  shared->ended_by_runner = 0;
  child_check = &at_exit;
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    report("cannot fork: %s\n", strerror(errno));
    abort();
  }
  if (pid == 0) child_main(body, cpu_seconds);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  child_check = nullptr;
  if (!WIFEXITED(wstatus) || !shared->ended_by_runner || WEXITSTATUS(wstatus) != shared->status) {
    if (WIFSIGNALED(wstatus))
      report("child ended by signal %d (%s)\n", WTERMSIG(wstatus), strsignal(WTERMSIG(wstatus)));
    else
      report("child ended with status %d outside the programs' exits\n", WEXITSTATUS(wstatus));
    abort();
  }
  if (counters_size()) memcpy(__start___sancov_cntrs, shared->counters, counters_size());
  return shared->status;
}

void report(const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vdprintf(report_fd, fmt, args);
  va_end(args);
}

void require_status(int status, std::initializer_list<int> allowed) {
  for (int s : allowed)
    if (s == status) return;
  report("unexpected exit status %d\n", status);
  abort();
}

}  // namespace fuzz

// Runs before the fuzzer closes the standard streams (-close_fd_mask).
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::report_fd = dup(2);
  return 0;
}

// Every exit() of the code under test (and of the fuzzer itself) comes here.
extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (fuzz::in_child) fuzz::end_child(status);
  if (fuzz::catching) throw fuzz::ExitCalled{status};
  __real_exit(status);
}

extern "C" FILE *__wrap_fopen(const char *path, const char *mode) {
  FILE *fp = __real_fopen(path, mode);
  if (fp && fuzz::catching) fuzz::open_files.insert(fp);
  return fp;
}

extern "C" FILE *__wrap_fmemopen(void *buf, size_t size, const char *mode) {
  FILE *fp = __real_fmemopen(buf, size, mode);
  if (fp && fuzz::catching) fuzz::open_files.insert(fp);
  return fp;
}

extern "C" int __wrap_fclose(FILE *fp) {
  fuzz::open_files.erase(fp);
  return __real_fclose(fp);
}
