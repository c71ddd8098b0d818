#include "solver/strategies.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <sstream>
#include <system_error>
#include <thread>

#include "formula/dimacs.h"
#include "solver/spawn.h"

namespace pqe_core {

using pqe_core::Returns;

// A strategy in a thread: clauses and progress lines go to the calling thread
// through a queue under a mutex, so that the caller's callbacks all run on
// its own thread; an eventfd wakes the race's poll.
class StrategyThread {
 public:
  StrategyThread(const pqe_core::StrategyRow &row, const StrategySetup &s)
      : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    try {
      thread_ = std::thread([this, &row, &s] { run(row, s); });
    } catch (...) {
      if (wake_ >= 0) close(wake_);
      throw;
    }
  }
  ~StrategyThread() {
    stop_ = true;
    thread_.join();
    if (wake_ >= 0) close(wake_);
  }
  StrategyThread(const StrategyThread &) = delete;
  StrategyThread &operator=(const StrategyThread &) = delete;

  int wake_fd() const { return wake_; }

  // Moves what the thread found since the last call; true once the thread
  // is done and everything is taken (failure set if it failed).
  bool take(DNF &clauses, std::vector<std::string> &lines, std::string &failure) {
    uint64_t count;
    if (wake_ >= 0 && read(wake_, &count, sizeof count) < 0) {
      // Nothing new since the last call.
    }
    std::lock_guard<std::mutex> hold(mutex_);
    clauses.insert(clauses.end(), std::make_move_iterator(found_.begin()), std::make_move_iterator(found_.end()));
    found_.clear();
    lines.insert(lines.end(), lines_.begin(), lines_.end());
    lines_.clear();
    failure = failure_;
    return done_;
  }

  double cpu_seconds() {
    clockid_t clock;
    timespec ts;
    if (pthread_getcpuclockid(thread_.native_handle(), &clock) != 0 || clock_gettime(clock, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }

 private:
  void run(const pqe_core::StrategyRow &row, const StrategySetup &s) {
    std::function<void(const std::string &)> log;
    if (s.log) log = [this](const std::string &line) { post([&] { lines_.push_back(line); }); };
    const std::function<void(const CUBE &)> sink = [this](const CUBE &C) { post([&] { found_.push_back(C); }); };
    std::string gave_up;
    try {
      gave_up = row.run({*s.prob, s.settings, &stop_, sink, log});
    } catch (const std::bad_alloc &) {
      gave_up = "out of memory";
    }
    post([&] {
      failure_ = gave_up;
      done_ = true;
    });
  }

  template <class Change>
  void post(Change change) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      change();
    }
    const uint64_t one = 1;
    if (wake_ >= 0 && write(wake_, &one, sizeof one) < 0) {
      // The counter is full: the race is woken already.
    }
  }

  std::atomic<bool> stop_{false};
  const int wake_;
  std::mutex mutex_;
  DNF found_;
  std::vector<std::string> lines_;
  std::string failure_;
  bool done_ = false;
  std::thread thread_;
};

Child::Child() = default;
Child::~Child() = default;
Child::Child(Child &&) noexcept = default;

namespace {

// The helpers that send records (worker.h); the siblings write a result
// file.
bool streams(const Child &c) { return c.row->returns == Returns::RECORDS; }

// A streaming helper gets each of its strategy's settings as NAME=VALUE.
std::vector<std::string> helper_args(const Child &c, const StrategySetup &s, const std::string &program,
                                     const std::string &dir) {
  // A sibling runs in its directory, its root relative, since the
  // siblings take short roots only.
  if (!streams(c)) return {program, kHelperRoot};
  std::vector<std::string> args = {program, dir};
  for (const pqe_core::StrategySetting &setting : c.row->settings) {
    const std::string name = std::string(c.row->name) + "." + setting.name;
    args.push_back(name + "=" + s.settings.at(name));
  }
  return args;
}

std::string child_dir(const StrategySetup &s, const Child &c) {
  return s.work_dir + "/" + c.row->name;
}

std::string clause_text(const CUBE &C, const StrategySetup &s) {
  std::string text;
  for (int lit : C) text += std::to_string(lit < 0 ? -s.names[-lit] : s.names[lit]) + " ";
  return text + "0";
}

// Why C cannot be a clause of H, or "". The caller knows C holds no 0.
std::string bad_clause(const CUBE &C, const StrategySetup &s) {
  for (int lit : C)
    if (std::abs(lit) > s.prob->num_vars)
      return "a malformed result: literal " + std::to_string(lit) + " is beyond the problem's " +
             std::to_string(s.prob->num_vars) + " variables";
  for (int lit : C)
    if (!s.free[std::abs(lit)]) return "a clause over a quantified variable: " + clause_text(C, s);
  return "";
}

// The problem files for a helper, in a directory of its own.
bool write_problem_files(const PqeProblem &p, const std::string &dir, const StrategySetup &s, std::string &why) {
  const std::string root = dir + "/" + kHelperRoot;
  if (mkdir(dir.c_str(), 0700) == 0 && write_private_dnf(root + ".cnf", p.F, p.num_vars, s.stop) &&
      write_private_array(root + ".txt", p.free_vars) && write_private_array(root + ".clauses", p.targets))
    return true;
  why = "cannot write the problem to " + dir;
  return false;
}

bool start_process(Child &c, const StrategySetup &s) {
  if (s.work_dir.empty()) {
    c.failure = "no private directory";
    return false;
  }
  const std::string program = s.locate(c.row->helper, c.failure);
  const std::string dir = child_dir(s, c);
  if (program.empty() || !write_problem_files(*s.prob, dir, s, c.failure)) return false;
  int fds[2] = {-1, -1};
  const bool records = streams(c);
  if (records && pipe2(fds, O_CLOEXEC) != 0) {
    c.failure = "cannot make a pipe: " + error_text(errno);
    return false;
  }
  c.pid = spawn(helper_args(c, s, program, dir), dir, fds[1], dir + "/log", c.failure);
  if (records) close(fds[1]);
  if (c.pid < 0) {
    if (records) close(fds[0]);
    return false;
  }
  c.process_live = true;
  c.pidfd = open_pidfd(c.pid);
  if (records) {
    c.fd = fds[0];
    fcntl(c.fd, F_SETFL, O_NONBLOCK);
    c.records.reset(new RecordReader(s.prob->num_vars));
  }
  return true;
}

bool start_thread(Child &c, const StrategySetup &s) {
  try {
    c.thread.reset(new StrategyThread(*c.row, s));
  } catch (const std::system_error &e) {
    c.failure = std::string("cannot start a thread: ") + e.what();
    return false;
  }
  return true;
}

void close_fd(int &fd) {
  if (fd < 0) return;
  close(fd);
  fd = -1;
}

// Checks the clauses from first on; a bad one fails the strategy and is
// dropped with the rest.
void judge_clauses(Child &c, size_t first, const StrategySetup &s, const char *verb) {
  for (size_t i = first; i < c.clauses.size(); ++i) {
    const std::string why = bad_clause(c.clauses[i], s);
    if (why.empty()) continue;
    c.failure = verb + why;
    c.clauses.resize(i);
    return;
  }
}

// Reads what the helper has written so far; at the end of the stream the
// pipe is closed. A malformed record fails the strategy, and so does its
// reason for giving up.
void read_records(Child &c, const StrategySetup &s) {
  char buf[65536];
  while (c.fd >= 0 && c.failure.empty()) {
    const ssize_t n = read(c.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // nothing more for now
    if (n == 0) break;
    const size_t before = c.clauses.size();
    if (!c.records->feed(buf, static_cast<size_t>(n), c.clauses, c.lines))
      c.failure = "sent a malformed clause: " + c.records->why();
    else if (!c.records->gave_up().empty())
      c.failure = c.records->gave_up();
    else
      judge_clauses(c, before, s, "sent ");
  }
  close_fd(c.fd);
}

std::string status_text(int wstatus) {
  if (WIFSIGNALED(wstatus)) return std::string("ended by signal ") + sigdescr_np(WTERMSIG(wstatus));
  if (WEXITSTATUS(wstatus) == kCannotRun) return "could not run (exit status " + std::to_string(kCannotRun) + ")";
  return "exit status " + std::to_string(WEXITSTATUS(wstatus));
}

// The helper's result, open to read; nullptr with c.failure set. Opened
// without waiting: a FIFO in its place would block the race for good.
FILE *open_sibling_result(Child &c, const std::string &result) {
  const int fd = open(result.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    c.failure = fd < 0 ? "finished without a result file" : "left a result that is not a regular file";
    if (fd >= 0) close(fd);
    return nullptr;
  }
  FILE *fp = fdopen(fd, "r");
  if (fp == nullptr) {
    c.failure = std::string("cannot read its result: ") + strerror(errno);
    close(fd);
  }
  return fp;
}

void collect_sibling(Child &c, const StrategySetup &s) {
  const std::string result = child_dir(s, c) + "/" + kHelperRoot + ".res.cnf";
  FILE *fp = open_sibling_result(c, result);
  if (fp == nullptr) return;
  int nvars = 0;
  bool clean = true;
  ReadError err;
  if (!parse_dimacs(fp, result, c.clauses, nvars, clean, err, ReadWarning())) {
    err.file.clear();  // a private path that tells the user nothing
    c.failure = "wrote a malformed result: " + err.message();
    c.clauses.clear();
    return;
  }
  judge_clauses(c, 0, s, "wrote ");
}

// Judges c once its process has ended with the wait status.
void collect_process(Child &c, int wstatus, const StrategySetup &s) {
  c.process_live = false;
  close_fd(c.pidfd);
  if (c.fd >= 0) {
    // The process is gone: what is left in the pipe ends with end of file.
    fcntl(c.fd, F_SETFL, 0);
    read_records(c, s);
  }
  const bool exited_ok = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
  if (c.failure.empty() && !exited_ok) c.failure = status_text(wstatus);
  if (c.failure.empty() && streams(c) && !c.records->ended()) c.failure = "ended before its last clause";
  if (c.failure.empty() && !streams(c)) collect_sibling(c, s);
  c.state = c.failure.empty() ? ChildState::FINISHED : ChildState::FAILED;
}

ChildEvent update_thread(Child &c, const StrategySetup &s) {
  const size_t before = c.clauses.size();
  std::string failure;
  const bool done = c.thread->take(c.clauses, c.lines, failure);
  if (c.failure.empty()) judge_clauses(c, before, s, "sent ");
  if (c.failure.empty()) c.failure = failure;
  if (!done && c.failure.empty()) return ChildEvent::NONE;
  c.thread.reset();  // done, or failed and stopped at once
  c.state = c.failure.empty() ? ChildState::FINISHED : ChildState::FAILED;
  return ChildEvent::ENDED;
}

pid_t wait_for(pid_t pid, int &wstatus, int flags) {
  pid_t got;
  do
    got = waitpid(pid, &wstatus, flags);
  while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

bool is_live(const Child &c) {
  return c.state == ChildState::WAITING || c.state == ChildState::RUNNING || c.state == ChildState::STOPPED;
}

bool start_child(Child &c, const StrategySetup &s) {
  const bool started = c.in_thread ? start_thread(c, s) : start_process(c, s);
  // A start cut short by a stop is no failure: the race ends at once.
  c.state = started ? ChildState::RUNNING : s.stop && s.stop() ? ChildState::WAITING : ChildState::FAILED;
  return started;
}

ChildEvent update_child(Child &c, const StrategySetup &s) {
  if (c.thread) return update_thread(c, s);
  if (!c.process_live) return ChildEvent::NONE;
  if (c.fd >= 0) read_records(c, s);
  ChildEvent event = ChildEvent::NONE;
  int wstatus = 0;
  pid_t got;
  while ((got = wait_for(c.pid, wstatus, WNOHANG | WCONTINUED)) == c.pid) {
    if (!WIFCONTINUED(wstatus)) {
      collect_process(c, wstatus, s);
      return ChildEvent::ENDED;
    }
    // A SIGCONT to the whole process group (a shell's fg or bg after
    // Ctrl-Z) resumes children that wait their turn: hold them again.
    if (c.state == ChildState::STOPPED) {
      kill(c.pid, SIGSTOP);
      event = ChildEvent::CONTINUED;
    }
  }
  // A caller that ignores SIGCHLD, or waits for any child, takes the
  // status away: the process is gone all the same.
  if (got < 0 && errno == ECHILD) {
    c.process_live = false;  // not ours to signal any more
    if (c.failure.empty()) c.failure = "ended, its exit status taken by another waiter";
  }
  // A stream gone bad ends the strategy at once.
  if (!c.failure.empty()) {
    end_child(c);
    c.state = ChildState::FAILED;
    return ChildEvent::ENDED;
  }
  return event;
}

bool result_complete(Child &c, const StrategySetup &s) {
  if (!streams(c) || !is_live(c)) return false;
  update_child(c, s);
  if (c.state == ChildState::FINISHED) return true;
  return c.failure.empty() && c.records != nullptr && c.records->ended();
}

void stop_child(Child &c) {
  kill(c.pid, SIGSTOP);
  c.state = ChildState::STOPPED;
}

void continue_child(Child &c) {
  kill(c.pid, SIGCONT);
  c.state = ChildState::RUNNING;
}

bool end_child(Child &c) {
  c.thread.reset();
  close_fd(c.fd);
  close_fd(c.pidfd);
  if (!c.process_live) return false;
  kill(c.pid, SIGKILL);
  int wstatus;
  wait_for(c.pid, wstatus, 0);
  c.process_live = false;
  return true;
}

void add_poll_fds(const Child &c, std::vector<int> &fds) {
  if (c.thread && c.thread->wake_fd() >= 0) fds.push_back(c.thread->wake_fd());
  if (c.fd >= 0) fds.push_back(c.fd);
  if (c.pidfd >= 0) fds.push_back(c.pidfd);
}

double child_cpu_seconds(const Child &c) {
  if (c.thread) return c.thread->cpu_seconds();
  if (!c.process_live) return 0;
  std::ifstream in("/proc/" + std::to_string(c.pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold blanks and parentheses: count from its end.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  // Fields 3 to 13 come first; utime and stime are fields 14 and 15.
  for (int k = 3; k <= 15 && fields >> field; ++k)
    if (k == 14 || k == 15) ticks += atof(field.c_str());
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace pqe_core
