#include "pqe_solve/split_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "libpqe/helpers.h"

using pqe_core::DNF;
using pqe_core::PqeProblem;

namespace {

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string fixed2(double x) {
  char text[32];
  snprintf(text, sizeof text, "%.2f", x);
  return text;
}

pqe::SimplifyFigures figures_of(const SplitPlan &plan) {
  pqe::SimplifyFigures f;
  f.units = plan.root.units;
  f.subsumed = plan.root.subsumed;
  f.eliminated = plan.root.eliminated;
  f.blocked = plan.root.blocked;
  f.clauses_before = plan.root.clauses_before;
  f.clauses_after = plan.root.clauses_after;
  f.vars_before = plan.root.vars_before;
  f.vars_after = plan.root.vars_after;
  f.clauses_of_h = static_cast<int64_t>(plan.root_h0);
  return f;
}

// Worse outcomes rank higher: the run's status is the worst of its cubes'.
// A cube stopped because another one could not finish ranks lowest; when
// the caller stops the run, every cube is stopped.
int rank(pqe::Status s) {
  switch (s) {
    case pqe::Status::FINISHED:
      return 0;
    case pqe::Status::STOPPED:
      return 1;
    case pqe::Status::FAILED:
      return 2;
    case pqe::Status::LIMIT:
      break;
  }
  return 3;
}

// A cube of the run: a leaf of the plan, or one of the two cubes that
// replaced a cube split again.
struct RunCube {
  size_t id = 0;  // its number in the run's messages
  CUBE lits;
  int64_t size = 0;  // clauses of its simplified problem, to order the queue
  int level = 0;     // times split again since the plan
  bool settled = false;   // simplification solved it
  bool replaced = false;  // split again: its two cubes stand for it
  bool final = false;     // no branch pays: it is not split again
  bool refine = false;    // stopped past its allowance, to be split again
  Clock::time_point began;
  double seconds = 0;
  pqe::Result result;
};

std::string cube_name(const RunCube &c) { return "cube " + std::to_string(c.id) + " (" + cube_text(c.lits) + ")"; }

// Why a cube replaced by its two cubes leaves the join exact: the cubes
// c & v and c & -v are each satisfied exactly where c is and v (resp. -v)
// is, so every assignment of Y that satisfied c satisfies exactly one of
// them, and every other assignment none. The leaves (the cubes not
// replaced) are therefore still the leaves of a tree that branches on one
// free variable per node, and cover every assignment of Y exactly once:
// what join.cpp's proof needs. A settled cube's H comes from the
// simplification of F & c & l, a result of that cube's problem (split.cpp).
// The stopped cube's clauses are dropped: H_{c & v} and H_{c & -v} say
// all there is to say under c.

// The cubes of a plan as a queue, the largest first so that the longest
// cubes do not start last; a cube settled by the lookahead is done at once,
// and a cube still hard is split again (Refinement). With two slots or more
// the whole problem races in one of them, ahead of the cubes: where the
// split does not pay (cubes as hard as the whole, or most of the work
// shared between them), the whole finishes first and gives H; once every
// cube is done, the whole is stopped.
class CubeRun {
 public:
  CubeRun(const pqe::Problem &p, const PqeProblem &data, const pqe::Options &o, const Refinement &refine,
          const SplitPlan &plan, Clock::time_point start)
      : p_(p), data_(data), o_(o), refine_(refine), start_(start) {
    slots_ = o.jobs > 0 ? o.jobs : pqe::available_cores();
    add_cubes({}, plan, 0);
    if (slots_ >= 2 && !queue_.empty()) queue_.insert(queue_.begin(), kWhole);
  }

  // Solves the queue on as many threads as slots; while a cube runs that
  // may be split again, a thread without work waits for its cubes.
  void run() {
    std::vector<std::thread> threads;
    const size_t n = refine_.seconds > 0 ? slots_ : std::min(queue_.size(), static_cast<size_t>(slots_));
    for (size_t t = 0; t < n; t++) threads.emplace_back([this] { work(); });
    for (std::thread &t : threads) t.join();
    if (error_) std::rethrow_exception(error_);
  }

  // The leaves: the cubes not replaced, with their results.
  std::vector<RunCube> leaves() const {
    std::vector<RunCube> out;
    for (const RunCube &c : cubes_)
      if (!c.replaced) out.push_back(c);
    return out;
  }
  const pqe::Result &whole() const { return whole_; }
  bool whole_won() const { return whole_won_; }
  size_t refined() const { return refined_; }

 private:
  static constexpr size_t kWhole = SIZE_MAX;  // the whole problem's place in the queue

  bool stopping() const { return stop_.load() || (o_.terminate && o_.terminate()); }

  void log(const std::string &line) {
    if (o_.log) o_.log(line);
  }

  std::string name(size_t i) const { return i == kWhole ? "the whole problem" : cube_name(cubes_[i]); }

  // The leaves of plan under the cube lits, as cubes at level; the
  // unsettled ones wait at the head of the queue, the largest first.
  // Returns how many wait. Called under the lock, or before the threads.
  size_t add_cubes(const CUBE &lits, const SplitPlan &plan, int level) {
    std::vector<size_t> waiting;
    for (const SplitCube &c : plan.cubes) {
      RunCube r;
      r.id = cubes_.size();
      r.lits = lits;
      r.lits.insert(r.lits.end(), c.lits.begin(), c.lits.end());
      r.size = c.size;
      r.level = level;
      r.settled = c.settled;
      if (c.settled) {
        r.result.status = pqe::Status::FINISHED;
        r.result.clauses = c.H;
      } else {
        r.result.status = pqe::Status::STOPPED;  // until it runs: the run may stop first
        r.result.reason = "not started";
        waiting.push_back(cubes_.size());
      }
      cubes_.push_back(std::move(r));
    }
    std::stable_sort(waiting.begin(), waiting.end(), [&](size_t a, size_t b) { return cubes_[a].size > cubes_[b].size; });
    const auto at = std::find_if(queue_.begin(), queue_.end(), [](size_t i) { return i != kWhole; });
    queue_.insert(at, waiting.begin(), waiting.end());
    cubes_left_ += waiting.size();
    return waiting.size();
  }

  // Takes the next cube; false when none is left or the run stops. The
  // cubes still open share the slots, so that the last ones get more.
  bool take(size_t &i, int &jobs, CUBE &lits) {
    std::unique_lock<std::mutex> hold(lock_);
    // Polls for a stop: terminate may turn true without a notice.
    while (queue_.empty() && cubes_running_ > 0 && !stopping()) more_.wait_for(hold, std::chrono::milliseconds(50));
    if (queue_.empty() || stopping()) return false;
    i = queue_.front();
    queue_.erase(queue_.begin());
    running_++;
    jobs = i == kWhole ? 1 : std::max(1, slots_ / static_cast<int>(running_ + queue_.size()));
    if (i != kWhole) {
      cubes_running_++;
      cubes_[i].began = Clock::now();
      lits = cubes_[i].lits;
    }
    log("split: " + name(i) + " started on " + std::to_string(jobs) + " slot(s); " + std::to_string(queue_.size()) +
        " waiting");
    return true;
  }

  // Asked while cube i runs: whether it is past its allowance and may be
  // split again (then it is stopped).
  bool past_allowance(size_t i) {
    std::lock_guard<std::mutex> hold(lock_);
    RunCube &c = cubes_[i];
    if (c.refine) return true;
    if (refine_.seconds <= 0 || c.final || static_cast<int>(c.lits.size()) >= refine_.max_depth) return false;
    c.refine = seconds_since(c.began) > allowance(c.level);
    return c.refine;
  }

  double allowance(int level) const {
    return std::max(std::ldexp(refine_.seconds, level), kMedianFactor * median_);
  }

  void finish(size_t i, pqe::Result r, double seconds) {
    std::lock_guard<std::mutex> hold(lock_);
    running_--;
    const bool finished = r.status == pqe::Status::FINISHED;
    if (i == kWhole) {
      whole_won_ = finished;
      stop_ = stop_ || finished;
      log("split: " + name(i) + " " + (finished ? "finished first" : pqe::status_name(r.status)) + " in " +
          fixed2(seconds) + " s");
      whole_ = std::move(r);
    } else {
      cubes_running_--;
      if (!finished) stop_ = true;
      if (finished && --cubes_left_ == 0) cubes_done_ = true;
      RunCube &c = cubes_[i];
      c.seconds = seconds;
      c.result = std::move(r);
      if (finished) note_time(seconds);
      if (hardest_ == kWhole || seconds > cubes_[hardest_].seconds) hardest_ = i;
      log("split: " + name(i) + " " + pqe::status_name(c.result.status) + " in " + fixed2(seconds) + " s, " +
          std::to_string(c.result.clauses.size()) + " clauses; " + std::to_string(cubes_left_) + " open, " +
          std::to_string(++done_) + " solved; hardest so far " + name(hardest_) + " " +
          fixed2(cubes_[hardest_].seconds) + " s");
    }
    more_.notify_all();
  }

  void note_time(double seconds) {
    finished_times_.insert(std::upper_bound(finished_times_.begin(), finished_times_.end(), seconds), seconds);
    median_ = finished_times_[finished_times_.size() / 2];
  }

  // Cube i, stopped past its allowance, is split on the variable its own
  // lookahead picks; where no branch pays, it runs again to its end.
  void split_again(size_t i, const CUBE &lits) {
    SplitSettings s;
    s.depth = 1;
    s.terminate = [this] { return stopping(); };
    const SplitPlan plan = plan_split(restricted(data_, lits), s);
    std::lock_guard<std::mutex> hold(lock_);
    running_--;
    cubes_running_--;
    RunCube &c = cubes_[i];
    const std::string was = name(i) + " past its allowance of " + fixed2(allowance(c.level)) + " s";
    if (plan.cubes.size() < 2) {
      c.final = true;
      c.refine = false;
      queue_.insert(std::find_if(queue_.begin(), queue_.end(), [](size_t j) { return j != kWhole; }), i);
      log("split: " + was + ", but no branch pays: it runs again to its end");
    } else {
      c.replaced = true;
      cubes_left_--;
      refined_++;
      const size_t first = cubes_.size();
      const size_t waiting = add_cubes(lits, plan, c.level + 1);
      log("split: " + was + ": split again into " + name(first) + " and " + name(first + 1) + ", " +
          std::to_string(plan.cubes.size() - waiting) + " settled; " + std::to_string(cubes_left_) + " open");
    }
    more_.notify_all();
  }

  pqe::Options cube_options(size_t i, int jobs) {
    pqe::Options co = o_;
    co.jobs = jobs;
    co.on_clause = nullptr;  // a cube's clause is a clause of H only under its cube
    if (i == kWhole)
      co.terminate = [this] { return stopping() || cubes_done_.load(); };
    else
      co.terminate = [this, i] { return stopping() || past_allowance(i); };
    if (o_.time_limit > 0) co.time_limit = std::max(1e-3, o_.time_limit - seconds_since(start_));
    if (o_.log) co.log = [this, i](const std::string &line) { o_.log(label(i) + ": " + line); };
    return co;
  }

  std::string label(size_t i) {
    std::lock_guard<std::mutex> hold(lock_);
    return name(i);
  }

  void solve_one(size_t i, int jobs, const CUBE &lits) {
    pqe::Problem q = p_;
    for (int lit : lits) q.add_clause({lit});
    const Clock::time_point began = Clock::now();
    pqe::Result r = pqe::solve(q, cube_options(i, jobs));
    const bool refine = i != kWhole && r.status != pqe::Status::FINISHED && !stopping() && past_allowance(i);
    if (refine)
      split_again(i, lits);
    else
      finish(i, std::move(r), seconds_since(began));
  }

  void work() {
    size_t i = 0;
    int jobs = 1;
    CUBE lits;
    while (take(i, jobs, lits)) {
      try {
        solve_one(i, jobs, lits);
      } catch (...) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!error_) error_ = std::current_exception();
        stop_ = true;
        more_.notify_all();
        return;
      }
    }
  }

  const pqe::Problem &p_;
  const PqeProblem &data_;
  const pqe::Options &o_;
  const Refinement refine_;
  const Clock::time_point start_;
  int slots_ = 1;
  std::mutex lock_;
  std::condition_variable more_;  // the queue grew, or a cube ended
  std::deque<RunCube> cubes_;     // grows as cubes are split again; a deque keeps references
  std::vector<size_t> queue_;
  size_t running_ = 0, cubes_running_ = 0, done_ = 0, hardest_ = kWhole, cubes_left_ = 0, refined_ = 0;
  std::vector<double> finished_times_;  // sorted
  double median_ = 0;
  pqe::Result whole_;
  std::atomic<bool> stop_{false}, cubes_done_{false};
  bool whole_won_ = false;
  std::exception_ptr error_;
};

// The worst status among the cubes, with its reason and every failure.
void settle_status(const std::vector<RunCube> &cubes, pqe::Result &r) {
  r.status = pqe::Status::FINISHED;
  for (size_t i = 0; i < cubes.size(); i++) {
    const pqe::Result &c = cubes[i].result;
    const std::string name = cube_name(cubes[i]);
    for (const std::string &f : c.failures) r.failures.push_back(name + ": " + f);
    r.warnings.insert(r.warnings.end(), c.warnings.begin(), c.warnings.end());
    if (rank(c.status) <= rank(r.status)) continue;
    r.status = c.status;
    r.reason = name + ": " + c.reason;
  }
}

// Where the largest cube keeps this share of the whole's clauses after
// simplification, the split does not pay. Measured at depth 4 on the
// bundled instances that take the default portfolio longest: the one whose
// cubes were solved faster than the whole (hwmcc-pg/srg5_k2, 3.6x at 16
// workers) kept 0.54 in its largest cube; those where the split lost
// (brp_k5, mul8, add16, an unrolled ifetch) kept 0.96 to 0.99.
const double kNoGainShare = 0.9;

// Why the plan's split does not pay, or "" when it may.
std::string why_no_gain(const SplitPlan &plan) {
  if (plan.cubes.size() == 1) return "no branch pays";
  int64_t largest = 0;
  for (const SplitCube &c : plan.cubes) largest = std::max(largest, c.size);
  if (static_cast<double>(largest) < kNoGainShare * static_cast<double>(plan.size)) return "";
  return "the largest cube keeps " + std::to_string(largest) + " of the whole's " + std::to_string(plan.size) +
         " clauses after simplification: the split does not pay";
}

}  // namespace

double budget_left(const pqe::Options &o, Clock::time_point start) {
  return o.time_limit > 0 ? std::max(0.0, o.time_limit - seconds_since(start)) : 1e9;
}

PqeProblem problem_data(const pqe::Problem &p) {
  PqeProblem d;
  d.num_vars = p.num_vars();
  d.free_vars = p.free_vars();
  const std::vector<int> &targets = p.targets();
  for (size_t i = 0; i < p.clauses().size(); i++) {
    CUBE C = p.clauses()[i];
    std::sort(C.begin(), C.end());
    const bool always_true =
        std::any_of(C.begin(), C.end(), [&](int lit) { return std::binary_search(C.begin(), C.end(), -lit); });
    if (always_true) continue;
    if (std::binary_search(targets.begin(), targets.end(), static_cast<int>(i)))
      d.targets.push_back(static_cast<int>(d.F.size()));
    d.F.push_back(p.clauses()[i]);
  }
  return d;
}

SplitSettings split_settings(int depth, const pqe::Options &o, Clock::time_point start) {
  SplitSettings s;
  s.depth = depth;
  s.terminate = [&o, start] { return (o.terminate && o.terminate()) || budget_left(o, start) <= 0; };
  return s;
}

std::vector<pqe::Clause> joined_result(const std::vector<SolvedCube> &cubes, const PqeProblem &data,
                                       const pqe::Options &o, double seconds, std::string &why) {
  DNF H;
  if (!join_cubes(cubes, H, why)) return {};
  const size_t before = H.size();
  DropBudget b;
  b.seconds = std::min(b.seconds, seconds);
  b.terminate = o.terminate;
  const int64_t dropped = drop_implied(H, data, b);
  if (o.log)
    o.log("split: joined " + std::to_string(before) + " clauses, " + std::to_string(dropped) +
          " implied by the others removed");
  return std::vector<pqe::Clause>(H.begin(), H.end());
}

// The cubes' results joined into r: the worst status of a cube, and H.
void join_into(const std::vector<RunCube> &leaves, const PqeProblem &data, const pqe::Options &o,
               Clock::time_point start, pqe::Result &r) {
  settle_status(leaves, r);
  std::vector<SolvedCube> solved;
  for (const RunCube &c : leaves) solved.push_back(SolvedCube{c.lits, c.result.clauses});
  std::string why;
  // The clauses of an unfinished cube are each implied where the cube
  // holds: joined, each is implied by Exists X [F].
  if (r.status != pqe::Status::FINISHED)
    join_cubes(solved, r.clauses, why);
  else
    r.clauses = joined_result(solved, data, o, budget_left(o, start), why);
}

pqe::Result solve_split(const pqe::Problem &p, const pqe::Options &o, int depth, const Refinement &refine) {
  const Clock::time_point start = Clock::now();
  const double cpu_before = pqe::cpu_seconds_with_children();
  const PqeProblem data = problem_data(p);
  const SplitPlan plan = plan_split(data, split_settings(depth, o, start));
  const size_t settled = std::count_if(plan.cubes.begin(), plan.cubes.end(), [](const SplitCube &c) { return c.settled; });
  if (o.log)
    o.log("split: " + std::to_string(plan.cubes.size()) + " cube(s), " + std::to_string(settled) +
          " settled by simplification, lookahead " + fixed2(seconds_since(start)) + " s");
  const std::string no_gain = plan.stopped ? "" : why_no_gain(plan);
  if (!no_gain.empty()) {
    if (o.log) o.log("split: " + no_gain + "; the whole problem races");
    pqe::Options whole = o;
    if (o.time_limit > 0) whole.time_limit = std::max(1e-3, o.time_limit - seconds_since(start));
    return pqe::solve(p, whole);
  }
  pqe::Result r;
  r.stats.simplification = figures_of(plan);
  if (plan.stopped) {
    const bool asked = o.terminate && o.terminate();
    r.status = asked ? pqe::Status::STOPPED : pqe::Status::LIMIT;
    r.reason = asked ? "stopped" : "the time limit was reached";
  } else {
    CubeRun run(p, data, o, refine, plan, start);
    run.run();
    if (run.whole_won()) {
      r = run.whole();
      r.stats.winner += " (the whole problem, ahead of the cubes)";
    } else {
      const std::vector<RunCube> leaves = run.leaves();
      join_into(leaves, data, o, start, r);
      const size_t leaves_settled =
          std::count_if(leaves.begin(), leaves.end(), [](const RunCube &c) { return c.settled; });
      r.stats.winner = "split (" + std::to_string(leaves.size()) + " cubes, " + std::to_string(leaves_settled) +
                       " settled by simplification, " + std::to_string(run.refined()) + " split again)";
    }
  }
  if (o.on_clause)
    for (const pqe::Clause &C : r.clauses) o.on_clause(C);
  r.stats.wall_seconds = seconds_since(start);
  r.stats.cpu_seconds = pqe::cpu_seconds_with_children() - cpu_before;
  return r;
}
