#include "pqe_solve/portfolio.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pqe_solve/strategies.h"

namespace {

const int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Time slices start short, so that a strategy that needs little time wins
// early, and double with every round, so that switching costs little on
// long runs: a strategy needing T seconds of CPU gets them within about
// twice the round's share of every strategy.
const double kFirstSlice = 0.1;
const double kSliceGrowth = 2;
const std::chrono::seconds kProgressEvery(2);

volatile std::sig_atomic_t pending_signal = 0;
// Set while children or the work directory exist: a signal then has to
// wait for the race to tear them down.
volatile std::sig_atomic_t race_on = 0;
int wake_fds[2] = {-1, -1};
pid_t race_owner = 0;  // the process that runs the race

void wake() {
  const int saved = errno;
  const char byte = 0;
  if (write(wake_fds[1], &byte, 1) < 0) {
    // Full: the race is woken already.
  }
  errno = saved;
}

[[noreturn]] void die_by_signal(int sig) {
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);  // only if the signal was blocked
}

extern "C" void on_end_signal(int sig) {
  pending_signal = sig;
  if (!race_on) {
    // Nothing to tear down: the default action once the handler returns.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  wake();
}

extern "C" void on_child_event(int) { wake(); }

void set_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// The child's side of the fork: the parent's handlers and wake pipe are
// not its own, and a parent killed outright (SIGKILL leaves it no tear-down)
// takes the child along.
void leave_parent_signals() {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != race_owner) _exit(127);
  for (int sig : kEndSignals) signal(sig, SIG_DFL);
  signal(SIGCHLD, SIG_DFL);
  close(wake_fds[0]);
  close(wake_fds[1]);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// User and system time of a running process, from /proc; 0 if unknown.
double running_cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold blanks and parentheses: count from its end.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  // Fields 3 to 13 come first; utime and stime are fields 14 and 15.
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14) utime = atof(field.c_str());
    if (k == 15) stime = atof(field.c_str());
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string make_work_dir() {
  const char *tmp = getenv("TMPDIR");
  std::string tmpl = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/pqe-solve-XXXXXX";
  return mkdtemp(tmpl.data()) != nullptr ? tmpl : "";
}

bool is_live(const Child &c) {
  return c.state == ChildState::WAITING || c.state == ChildState::RUNNING || c.state == ChildState::STOPPED;
}

class Race;
Race *active_race = nullptr;
void tear_down_at_exit();

class Race {
 public:
  Race(const PqeProblem &prob, const SolveOptions &o, Clock::time_point deadline)
      : o_(o), deadline_(deadline), start_(Clock::now()), next_progress_(start_ + kProgressEvery) {
    setup_.prob = &prob;
    setup_.program_dir = own_program_dir();
    setup_.verbose = o.verbose;
    setup_.in_child = leave_parent_signals;
    for (StrategyKind k : o.strategies) {
      Child c;
      c.kind = k;
      children_.push_back(c);
    }
  }

  RaceResult run() {
    enter();
    RaceResult r;
    const bool needs_dir = std::any_of(children_.begin(), children_.end(),
                                       [](const Child &c) { return c.kind != StrategyKind::BP; });
    if (needs_dir) setup_.work_dir = make_work_dir();
    if (needs_dir && setup_.work_dir.empty()) fail_siblings("cannot make a private directory");
    const Child *winner = loop(r);
    tear_down();
    if (pending_signal != 0) die_by_signal(pending_signal);
    if (winner != nullptr) {
      r.finished = true;
      r.winner = strategy_name(winner->kind);
      r.clauses = winner->clauses;
      return r;
    }
    report_failures();
    for (const Child &c : children_)
      if (c.kind == StrategyKind::BP) r.clauses.insert(r.clauses.end(), c.clauses.begin(), c.clauses.end());
    return r;
  }

  // Kills and reaps every child, removes the work directory. Safe to call
  // again.
  void tear_down() {
    for (Child &c : children_)
      if (c.pid > 0) kill(c.pid, SIGKILL);
    for (Child &c : children_)
      if (c.pid > 0 && reap(c, 0)) c.state = ChildState::KILLED;
    if (!setup_.work_dir.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(setup_.work_dir, ignored);
      setup_.work_dir.clear();
    }
    race_on = 0;
    active_race = nullptr;
  }

 private:
  void enter() {
    if (race_owner == 0) atexit(tear_down_at_exit);
    race_owner = getpid();
    active_race = this;
    race_on = 1;
  }

  // Returns the winner, or nullptr with r.why_not set.
  const Child *loop(RaceResult &r) {
    for (;;) {
      if (pending_signal != 0) return nullptr;
      for (Child &c : children_)
        if (c.pid > 0 && reap(c, WNOHANG))
          say(Clock::now(), c,
              c.state == ChildState::FINISHED ? "finished: " + std::to_string(c.clauses.size()) + " clauses"
                                              : "failed: " + c.failure);
      for (const Child &c : children_)
        if (c.state == ChildState::FINISHED) return &c;
      for (Child &c : children_) read_clauses(c, setup_.prob->num_vars);
      const Clock::time_point now = Clock::now();
      if (std::none_of(children_.begin(), children_.end(), is_live)) {
        r.why_not = "every strategy failed";
        return nullptr;
      }
      if (o_.time_limit > 0 && now >= deadline_) {
        r.why_not = "the time limit was reached";
        return nullptr;
      }
      schedule(now);
      if (o_.verbose && now >= next_progress_) progress(now);
      wait_for_event(now);
    }
  }

  void schedule(Clock::time_point now) {
    const size_t live = std::count_if(children_.begin(), children_.end(), is_live);
    const size_t jobs = static_cast<size_t>(o_.jobs);
    if (live <= jobs) {
      for (size_t i = 0; i < children_.size(); ++i)
        if (is_live(children_[i])) run_child(i, now);
      slicing_ = false;
      return;
    }
    if (!slicing_ || now >= slice_end_) {
      const double slice = slice_;  // a round that ends here makes the next slices longer
      std::vector<size_t> next = pick(jobs, false);
      for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].state == ChildState::RUNNING && std::find(next.begin(), next.end(), i) == next.end())
          stop_child(i, now);
      for (size_t i : next) run_child(i, now);
      slicing_ = true;
      slice_end_ = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(slice));
      return;
    }
    // A slot freed in the middle of a slice goes to the next in turn.
    const size_t running = std::count_if(children_.begin(), children_.end(),
                                         [](const Child &c) { return c.state == ChildState::RUNNING; });
    if (running < jobs)
      for (size_t i : pick(jobs - running, true)) run_child(i, now);
  }

  // The next count live children in turn (only those not running when
  // idle_only); a full round makes the slices longer.
  std::vector<size_t> pick(size_t count, bool idle_only) {
    std::vector<size_t> chosen;
    for (size_t scanned = 0; chosen.size() < count && scanned < 2 * children_.size(); ++scanned) {
      const Child &c = children_[cursor_];
      if (is_live(c) && !(idle_only && c.state == ChildState::RUNNING)) chosen.push_back(cursor_);
      if (++cursor_ == children_.size()) {
        cursor_ = 0;
        slice_ *= kSliceGrowth;
      }
    }
    return chosen;
  }

  void run_child(size_t i, Clock::time_point now) {
    Child &c = children_[i];
    if (c.state == ChildState::RUNNING) return;  // keeps its slot for the next slice
    if (c.state == ChildState::STOPPED) {
      kill(c.pid, SIGCONT);
      c.state = ChildState::RUNNING;
      say(now, c, "continued");
      return;
    }
    if (start_child(c, setup_))
      say(now, c, "started (pid " + std::to_string(c.pid) + ")");
    else
      say(now, c, "failed: " + c.failure);
  }

  void stop_child(size_t i, Clock::time_point now) {
    Child &c = children_[i];
    kill(c.pid, SIGSTOP);
    c.state = ChildState::STOPPED;
    say(now, c, "stopped");
  }

  // True when c's process has ended and c has been judged.
  bool reap(Child &c, int flags) {
    int wstatus = 0;
    pid_t got;
    do
      got = waitpid(c.pid, &wstatus, flags);
    while (got < 0 && errno == EINTR);
    if (got != c.pid) return false;
    collect_child(c, wstatus, setup_);
    return true;
  }

  void wait_for_event(Clock::time_point now) {
    std::vector<Clock::time_point> wakes;
    if (slicing_) wakes.push_back(slice_end_);
    if (o_.time_limit > 0) wakes.push_back(deadline_);
    if (o_.verbose) wakes.push_back(next_progress_);
    int timeout_ms = -1;
    if (!wakes.empty()) {
      const double s = seconds_between(now, *std::min_element(wakes.begin(), wakes.end()));
      timeout_ms = static_cast<int>(std::ceil(std::max(0.0, std::min(s, 3600.0)) * 1000));
    }
    std::vector<pollfd> fds = {{wake_fds[0], POLLIN, 0}};
    for (const Child &c : children_)
      if (c.fd >= 0) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), timeout_ms) > 0 && (fds[0].revents & POLLIN)) {
      char buf[64];
      while (read(wake_fds[0], buf, sizeof buf) > 0) {
      }
    }
  }

  void progress(Clock::time_point now) {
    next_progress_ = now + kProgressEvery;
    for (const Child &c : children_) {
      if (c.pid <= 0) continue;
      char cpu[64];
      snprintf(cpu, sizeof cpu, "%s, cpu %.1f s", c.state == ChildState::STOPPED ? "waiting its turn" : "running",
               running_cpu_seconds(c.pid));
      std::string line = cpu;
      if (c.kind == StrategyKind::BP) line += ", " + std::to_string(c.clauses.size()) + " clauses so far";
      say(now, c, line);
    }
  }

  void say(Clock::time_point now, const Child &c, const std::string &what) const {
    if (o_.verbose)
      fprintf(stderr, "pqe-solve: %.2f s: %s %s\n", seconds_between(start_, now), strategy_name(c.kind),
              what.c_str());
  }

  void fail_siblings(const std::string &why) {
    for (Child &c : children_)
      if (c.kind != StrategyKind::BP) {
        c.state = ChildState::FAILED;
        c.failure = why;
      }
  }

  void report_failures() const {
    for (const Child &c : children_)
      if (c.state == ChildState::FAILED)
        fprintf(stderr, "pqe-solve: strategy %s failed: %s\n", strategy_name(c.kind), c.failure.c_str());
  }

  const SolveOptions &o_;
  const Clock::time_point deadline_, start_;
  StrategySetup setup_;
  std::vector<Child> children_;
  size_t cursor_ = 0;
  double slice_ = kFirstSlice;
  bool slicing_ = false;
  Clock::time_point slice_end_;
  Clock::time_point next_progress_;
};

// A program that ends through exit() in the middle of the race (a reader
// that meets a bad result file) still leaves nothing behind; a forked
// child's exit is not the race's.
void tear_down_at_exit() {
  if (active_race != nullptr && getpid() == race_owner) active_race->tear_down();
}

}  // namespace

void install_signal_handlers() {
  if (pipe2(wake_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    perror("pqe-solve: cannot make a pipe");
    exit(3);
  }
  for (int sig : kEndSignals) set_handler(sig, on_end_signal, SA_RESTART);
  set_handler(SIGCHLD, on_child_event, SA_RESTART | SA_NOCLDSTOP);
}

SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : kEndSignals) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

SignalsHeld::~SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : kEndSignals) sigaddset(&held, sig);
  sigprocmask(SIG_UNBLOCK, &held, nullptr);
}

RaceResult run_race(const PqeProblem &prob, const SolveOptions &o, Clock::time_point deadline) {
  Race race(prob, o, deadline);
  return race.run();
}
