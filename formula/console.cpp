#include "formula/console.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "formula/report_form.h"

namespace pqe_core {

int64_t gcount = 0;

void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1) {
      // The lowest free descriptor: this one.
      const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (got != fd && got >= 0) close(got);
    }
}

void print_num_with_commas(int64_t v) {
  // Work on the magnitude as unsigned so that the most negative value has one.
  uint64_t rest = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  if (v < 0) putchar('-');
  std::vector<int> groups;  // least significant first
  do {
    groups.push_back(static_cast<int>(rest % 1000));
    rest /= 1000;
  } while (rest != 0);
  printf("%d", groups.back());
  for (size_t i = groups.size() - 1; i-- > 0;) printf(",%03d", groups[i]);
}

void my_printf_values(const char *fmt, const int64_t *vals, int nvals) {
  int next = 0;
  for (const char *p = fmt; *p != '\0'; ++p) {
    if (*p != '%') {
      putchar(*p);
      continue;
    }
    const char spec = *++p;
    assert(spec == 'm');
    assert(next < nvals);
    print_num_with_commas(vals[next++]);
  }
}

void get_runtime(double &user, double &sys) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
  sys = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// A single thread gains CPU time no faster than the wall clock runs, so
// while the CPU time last read plus the wall time since then stays below
// the limit, the answer is no without a system call (the search asks every
// 256 steps). The margin covers the granularity of the two clocks.
bool user_time_above(double limit) {
  static bool have_base = false;
  static double base_cpu = 0;
  static std::chrono::steady_clock::time_point base_wall;
  const auto wall = std::chrono::steady_clock::now();
  if (have_base) {
    const double since = std::chrono::duration<double>(wall - base_wall).count();
    if (base_cpu + since + 0.01 < limit) return false;
  }
  double user = 0, sys = 0;
  get_runtime(user, sys);
  base_cpu = user + sys;
  base_wall = wall;  // read before the CPU time: the bound only loosens
  have_base = true;
  return user > limit;
}

void limit_cpu_time(int64_t seconds) {
  struct rlimit rl;
  getrlimit(RLIMIT_CPU, &rl);
  rlim_t lim = static_cast<rlim_t>(seconds);
  if (rl.rlim_max != RLIM_INFINITY && lim > rl.rlim_max) lim = rl.rlim_max;
  rl.rlim_cur = lim;
  setrlimit(RLIMIT_CPU, &rl);
}

void failure_report_header(const char *src, int line) {
  printf("%s, line %d, ", src, line);
  printf("assertion failure\n");
  printf("gcount = %ld\n", static_cast<long>(gcount));
}

void failure_report(const char *src, int line, const std::function<void()> &details) {
  failure_report_header(src, line);
  if (details) details();
  fflush(stdout);
  exit(error_status());
}

void report_in_form(const char *src, int line, const char *plain_first, const std::function<void()> &details) {
  if (report_form().full_reports) failure_report(src, line, details);
  if (plain_first != nullptr) fputs(plain_first, stdout);
  details();
  fflush(stdout);
  exit(error_status());
}

void check_words(const char *text) {
  if (!report_form().full_reports) fputs(text, stdout);
}

namespace {
[[noreturn]] void out_of_memory() {
  fputs("out of memory\n", stdout);
  fflush(stdout);
  exit(error_status());
}
}  // namespace

void exit_when_out_of_memory() { std::set_new_handler(out_of_memory); }

}  // namespace pqe_core
