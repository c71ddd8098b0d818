#include "solver/portfolio.h"

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "solver/strategies.h"

namespace pqe_core {

namespace {

// Turns are measured in the CPU time the strategy gets, not in wall-clock
// time: on a busy machine a turn in wall-clock time may pass with little
// work done, and the order in which strategies finish would hang on the
// load. Turns start short, so that a strategy that needs little time wins
// early, and double with every round up to a second, so that switching
// costs little on long runs: a strategy needing T seconds of CPU gets them
// within about its share of the rounds plus one round.
const double kFirstSlice = 0.1;
const double kSliceGrowth = 2;
// Turns stop growing here, so that the shares hold within a time limit:
// with doubling alone, one long last turn decides who gets the minute.
const double kLongestSlice = 1;
// Without a slot of its own (one slot), the default's first strategy gets
// this many turns' worth at each of its turns. Measured (CPU seconds, each
// strategy alone on the bundled instances): what only bdd or kemvo wins
// takes them at most about 5 s (bdd on mul8; kemvo on srg5_k2 0.4), while
// bp's longest win takes 32 to 41 s (brp_k5). At one slot, bp gets 3/4 of
// a minute, bdd and kemvo 7.5 s each.
const double kFirstWeight = 6;
// A turn also ends after so many times its length in wall-clock time, so
// that a strategy held up outside its CPU (stopped from outside, paging)
// cannot keep its slot.
const double kMostWallPerSlice = 8;
const std::chrono::seconds kProgressEvery(2);
// The longest wait for an event: stop requests, the time limit and a
// continued child that must be held again are all seen within it.
const std::chrono::milliseconds kTick(5);

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Removes the tree at path, one directory open at a time: a run at its
// limit of open files (ulimit -n) can still clean up. "" on success, else
// the first error.
std::string remove_tree(const std::string &path) {
  DIR *d = opendir(path.c_str());
  if (d == nullptr) return strerror(errno);
  std::vector<std::string> names;
  while (const struct dirent *e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(d);
  std::string why;
  for (const std::string &name : names) {
    const std::string entry = path + "/" + name;
    struct stat st;
    if (lstat(entry.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (why.empty()) why = remove_tree(entry);
    } else if (unlink(entry.c_str()) != 0 && why.empty()) {
      why = strerror(errno);
    }
  }
  if (rmdir(path.c_str()) != 0 && why.empty()) why = strerror(errno);
  return why;
}

// The race's private directory under $TMPDIR (else /tmp), removed with the
// object.
class WorkDir {
 public:
  WorkDir() = default;
  ~WorkDir() { remove(); }
  WorkDir(const WorkDir &) = delete;
  WorkDir &operator=(const WorkDir &) = delete;

  // "" on success, else why not.
  std::string make() {
    const char *tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/pqe-solve-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) return "cannot make a private directory in " + tmpl;
    path_ = tmpl;
    return "";
  }
  // "" once removed (or none made), else why it is left.
  std::string remove() {
    if (path_.empty()) return "";
    const std::string why = remove_tree(path_);
    const std::string left = why.empty() ? "" : "the temporary directory " + path_ + " is left: " + why;
    path_.clear();
    return left;
  }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

class Race {
 public:
  Race(const PqeProblem &prob, const RaceOptions &o) : o_(o), start_(Clock::now()), next_progress_(start_ + kProgressEvery) {
    setup_.prob = &prob;
    setup_.free = free_mask(prob);
    setup_.names = o.names;
    setup_.locate = o.locate;
    setup_.settings = o.settings;
    setup_.log = static_cast<bool>(o.log);
    setup_.stop = [this] { return (o_.terminate && o_.terminate()) || (o_.has_deadline && Clock::now() >= o_.deadline); };
    // A thread cannot be stopped alone: a strategy runs in one only when it
    // never has to wait its turn.
    const bool no_turns = o.strategies.size() <= o.jobs;
    for (const pqe_core::StrategyRow *row : o.strategies) {
      children_.emplace_back();
      children_.back().row = row;
      children_.back().in_thread = row->where == pqe_core::Where::THREAD_OR_HELPER &&
                                   (no_turns || kept(children_.size() - 1));
    }
    turn_.resize(children_.size());
  }

  // Without notices to the caller: an exception is on its way out.
  ~Race() {
    for (Child &c : children_) end_child(c);
  }

  RaceResult run() {
    if (std::any_of(children_.begin(), children_.end(), [](const Child &c) { return !c.in_thread; }))
      make_work_dir();
    RaceResult r;
    r.end = loop(r);
    const std::string left = tear_down();
    if (!left.empty()) r.warnings.push_back(left);
    for (const Child &c : children_)
      if (c.state == ChildState::FAILED)
        r.failures.push_back({c.row->name, c.failure});
    return r;
  }

 private:
  void make_work_dir() {
    const std::string why = work_dir_.make();
    setup_.work_dir = work_dir_.path();
    if (why.empty()) return;
    for (Child &c : children_)
      if (!c.in_thread) {
        c.state = ChildState::FAILED;
        c.failure = why;
      }
  }

  RaceEnd loop(RaceResult &r) {
    for (;;) {
      for (Child &c : children_) update(c);
      for (Child &c : children_)
        if (c.state == ChildState::FINISHED) return won(c, r);
      if (std::none_of(children_.begin(), children_.end(), is_live)) return RaceEnd::FAILED;
      if (o_.terminate && o_.terminate()) return RaceEnd::STOPPED;
      const Clock::time_point now = Clock::now();
      if (o_.has_deadline && now >= o_.deadline) return at_deadline(r);
      schedule(now);
      if (o_.log && now >= next_progress_) progress(now);
      wait_for_event(now);
    }
  }

  // Takes in c's news and passes on its streamed clauses and its lines.
  void update(Child &c) {
    const pid_t pid = c.pid;
    const ChildEvent e = update_child(c, setup_);
    deliver(c);
    for (const std::string &line : c.lines) log_line(line);
    c.lines.clear();
    if (e == ChildEvent::CONTINUED) say(c, "continued from outside: stopped again");
    if (e != ChildEvent::ENDED) return;
    if (!c.in_thread && o_.on_process) o_.on_process(pid, false);
    say(c, c.state == ChildState::FINISHED ? "finished: " + std::to_string(c.clauses.size()) + " clauses"
                                           : "failed: " + c.failure);
  }

  // A sibling's result file is read whole once it has finished: nothing
  // of it goes out before it has won.
  void deliver(Child &c) {
    if (c.row->returns != pqe_core::Returns::RECORDS) return;
    for (; c.delivered < c.clauses.size(); ++c.delivered)
      if (o_.on_clause) o_.on_clause(c.clauses[c.delivered]);
  }

  // The streamed clauses have gone out as they came; a sibling's go now.
  RaceEnd won(Child &c, RaceResult &r) {
    deliver(c);
    if (c.row->returns == pqe_core::Returns::RESULT_FILE)
      for (const CUBE &C : c.clauses)
        if (o_.on_clause) o_.on_clause(C);
    r.winner = c.row->name;
    r.winner_clauses = c.clauses;
    return RaceEnd::FINISHED;
  }

  // A helper may have sent its whole result without having ended yet: it
  // counts.
  RaceEnd at_deadline(RaceResult &r) {
    for (Child &c : children_)
      if (result_complete(c, setup_)) return won(c, r);
    return RaceEnd::LIMIT;
  }

  bool kept(size_t i) const { return i == 0 && o_.keep_first && o_.jobs >= 2; }

  void schedule(Clock::time_point now) {
    size_t slots = o_.jobs;
    std::vector<size_t> turns;  // the live children that take turns
    for (size_t i = 0; i < children_.size(); ++i) {
      if (!is_live(children_[i])) continue;
      if (!kept(i)) {
        turns.push_back(i);
        continue;
      }
      run_child(children_[i]);
      --slots;
    }
    if (turns.size() <= slots) {
      for (size_t i : turns) run_child(children_[i]);
      return;
    }
    for (size_t i : turns)
      if (children_[i].state == ChildState::RUNNING && turn_over(i, now)) {
        stop_child(children_[i]);
        say(children_[i], "stopped");
      }
    const size_t running = std::count_if(turns.begin(), turns.end(),
                                         [&](size_t i) { return children_[i].state == ChildState::RUNNING; });
    if (running < slots)
      for (size_t i : pick(turns, slots - running)) start_turn(i, now);
  }

  bool turn_over(size_t i, Clock::time_point now) const {
    const Turn &t = turn_[i];
    return child_cpu_seconds(children_[i]) - t.cpu_at_start >= t.slice ||
           seconds_between(t.wall_at_start, now) >= kMostWallPerSlice * t.slice;
  }

  void start_turn(size_t i, Clock::time_point now) {
    run_child(children_[i]);
    const double weight = i == 0 && o_.keep_first ? kFirstWeight : 1;
    turn_[i] = Turn{child_cpu_seconds(children_[i]), now, weight * slice_};
  }

  // The next count of turns, in turn, of those not running; a full round
  // makes the turns longer.
  std::vector<size_t> pick(const std::vector<size_t> &turns, size_t count) {
    std::vector<size_t> chosen;
    for (size_t scanned = 0; chosen.size() < count && scanned < 2 * turns.size(); ++scanned) {
      if (cursor_ >= turns.size()) {
        cursor_ = 0;
        slice_ = std::min(slice_ * kSliceGrowth, kLongestSlice);
      }
      const size_t i = turns[cursor_++];
      if (children_[i].state != ChildState::RUNNING) chosen.push_back(i);
    }
    return chosen;
  }

  void run_child(Child &c) {
    if (c.state == ChildState::RUNNING) return;  // keeps its slot
    if (c.state == ChildState::STOPPED) {
      continue_child(c);
      say(c, "continued");
      return;
    }
    if (!start_child(c, setup_)) {
      say(c, "failed: " + c.failure);
      return;
    }
    if (c.in_thread) {
      say(c, "started (in a thread)");
      return;
    }
    say(c, "started (pid " + std::to_string(c.pid) + ")");
    if (o_.on_process) o_.on_process(c.pid, true);
  }

  // "" when nothing of the race is left, else what is.
  std::string tear_down() {
    for (Child &c : children_) {
      const pid_t pid = c.pid;
      const bool live = is_live(c);
      if (end_child(c) && o_.on_process) o_.on_process(pid, false);
      if (live) c.state = ChildState::KILLED;
    }
    return work_dir_.remove();
  }

  void wait_for_event(Clock::time_point now) {
    Clock::time_point wake = now + kTick;
    if (o_.has_deadline) wake = std::min(wake, o_.deadline);
    const int timeout_ms = static_cast<int>(std::ceil(std::max(0.0, seconds_between(now, wake)) * 1000));
    std::vector<int> fds;
    for (const Child &c : children_) add_poll_fds(c, fds);
    std::vector<pollfd> polled;
    for (int fd : fds) polled.push_back({fd, POLLIN, 0});
    if (poll(polled.data(), polled.size(), timeout_ms) < 0 && errno != EINTR) usleep(1000);
  }

  void progress(Clock::time_point now) {
    next_progress_ = now + kProgressEvery;
    for (const Child &c : children_) {
      if (c.state != ChildState::RUNNING && c.state != ChildState::STOPPED) continue;
      char cpu[64];
      snprintf(cpu, sizeof cpu, "%s, cpu %.1f s", c.state == ChildState::STOPPED ? "waiting its turn" : "running",
               child_cpu_seconds(c));
      std::string line = cpu;
      if (c.row->returns == pqe_core::Returns::RECORDS)
        line += ", " + std::to_string(c.clauses.size()) + " clauses so far";
      say(c, line);
    }
  }

  void say(const Child &c, const std::string &what) const {
    if (!o_.log) return;
    char when[32];
    snprintf(when, sizeof when, "%.2f s: ", seconds_between(start_, Clock::now()));
    o_.log(when + std::string(c.row->name) + " " + what);
  }

  void log_line(const std::string &line) const {
    if (o_.log) o_.log(line);
  }

  const RaceOptions &o_;
  const Clock::time_point start_;
  StrategySetup setup_;
  WorkDir work_dir_;
  std::vector<Child> children_;
  size_t cursor_ = 0;  // into the children that take turns
  double slice_ = kFirstSlice;  // of the turns that start now
  struct Turn {
    double cpu_at_start = 0;
    Clock::time_point wall_at_start;
    double slice = 0;
  };
  std::vector<Turn> turn_;  // per child, its current turn
  Clock::time_point next_progress_;
};

}  // namespace

RaceResult run_race(const PqeProblem &prob, const RaceOptions &o) {
  Race race(prob, o);
  return race.run();
}

}  // namespace pqe_core
