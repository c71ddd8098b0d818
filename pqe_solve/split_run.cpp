#include "pqe_solve/split_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "libpqe/helpers.h"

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

// The cubes of a plan as a queue, the largest first so that the longest
// cubes do not start last; a cube settled by the lookahead is done at once.
// With two slots or more the whole problem races in one of them, ahead of
// the cubes: where the split does not pay (cubes as hard as the whole, or
// most of the work shared between them), the whole finishes first and gives
// H; once every cube is done, the whole is stopped.
class CubeRun {
 public:
  CubeRun(const pqe::Problem &p, const pqe::Options &o, const SplitPlan &plan, Clock::time_point start)
      : p_(p), o_(o), plan_(plan), start_(start), whole_(plan.cubes.size()), results_(whole_ + 1),
        time_(whole_ + 1, 0) {
    for (size_t i = 0; i < plan.cubes.size(); i++) {
      if (!plan.cubes[i].settled) {
        queue_.push_back(i);
        continue;
      }
      results_[i].status = pqe::Status::FINISHED;
      results_[i].clauses = plan.cubes[i].H;
    }
    std::stable_sort(queue_.begin(), queue_.end(),
                     [&](size_t a, size_t b) { return plan.cubes[a].size > plan.cubes[b].size; });
    cubes_left_ = queue_.size();
    slots_ = o.jobs > 0 ? o.jobs : pqe::available_cores();
    if (slots_ >= 2 && !queue_.empty()) queue_.insert(queue_.begin(), whole_);
  }

  // Solves the queue on min(slots, cubes) threads.
  void run() {
    std::vector<std::thread> threads;
    const size_t n = std::min(queue_.size(), static_cast<size_t>(slots_));
    for (size_t t = 0; t < n; t++) threads.emplace_back([this] { work(); });
    for (std::thread &t : threads) t.join();
    if (error_) std::rethrow_exception(error_);
  }

  // Per cube its result (the whole's, if it raced, last).
  const std::vector<pqe::Result> &results() const { return results_; }
  bool whole_won() const { return whole_won_; }

 private:
  bool stopping() const { return stop_.load() || (o_.terminate && o_.terminate()); }

  void log(const std::string &line) {
    if (o_.log) o_.log(line);
  }

  std::string name(size_t i) const {
    return i == whole_ ? "the whole problem" : "cube " + std::to_string(i) + " (" + cube_text(plan_.cubes[i].lits) + ")";
  }

  // Takes the next cube; false when none is left or the run stops. The
  // cubes still open share the slots, so that the last ones get more.
  bool take(size_t &i, int &jobs) {
    std::lock_guard<std::mutex> hold(lock_);
    if (queue_.empty() || stopping()) return false;
    i = queue_.front();
    queue_.erase(queue_.begin());
    running_++;
    jobs = i == whole_ ? 1 : std::max(1, slots_ / static_cast<int>(running_ + queue_.size()));
    log("split: " + name(i) + " started on " + std::to_string(jobs) + " slot(s); " + std::to_string(queue_.size()) +
        " waiting");
    return true;
  }

  void finish(size_t i, pqe::Result r, double seconds) {
    std::lock_guard<std::mutex> hold(lock_);
    running_--;
    time_[i] = seconds;
    const bool finished = r.status == pqe::Status::FINISHED;
    if (i == whole_) {
      whole_won_ = finished;
      stop_ = stop_ || finished;
      log("split: " + name(i) + " " + (finished ? "finished first" : pqe::status_name(r.status)) + " in " +
          fixed2(seconds) + " s");
    } else {
      if (!finished) stop_ = true;
      if (finished && --cubes_left_ == 0) cubes_done_ = true;
      if (seconds > time_[hardest_]) hardest_ = i;
      log("split: " + name(i) + " " + pqe::status_name(r.status) + " in " + fixed2(seconds) + " s, " +
          std::to_string(r.clauses.size()) + " clauses; " + std::to_string(cubes_left_) + " open, " +
          std::to_string(++done_) + " solved; hardest so far " + name(hardest_) + " " + fixed2(time_[hardest_]) + " s");
    }
    results_[i] = std::move(r);
  }

  pqe::Options cube_options(size_t i, int jobs) {
    pqe::Options co = o_;
    co.jobs = jobs;
    co.on_clause = nullptr;  // a cube's clause is a clause of H only under its cube
    if (i == whole_)
      co.terminate = [this] { return stopping() || cubes_done_.load(); };
    else
      co.terminate = [this] { return stopping(); };
    if (o_.time_limit > 0) co.time_limit = std::max(1e-3, o_.time_limit - seconds_since(start_));
    if (o_.log) co.log = [this, i](const std::string &line) { o_.log(name(i) + ": " + line); };
    return co;
  }

  void work() {
    size_t i = 0;
    int jobs = 1;
    while (take(i, jobs)) {
      try {
        pqe::Problem q = p_;
        if (i != whole_)
          for (int lit : plan_.cubes[i].lits) q.add_clause({lit});
        const Clock::time_point began = Clock::now();
        pqe::Result r = pqe::solve(q, cube_options(i, jobs));
        finish(i, std::move(r), seconds_since(began));
      } catch (...) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!error_) error_ = std::current_exception();
        stop_ = true;
        return;
      }
    }
  }

  const pqe::Problem &p_;
  const pqe::Options &o_;
  const SplitPlan &plan_;
  const Clock::time_point start_;
  const size_t whole_;  // the whole problem's place in the queue
  int slots_ = 1;
  std::mutex lock_;
  std::vector<size_t> queue_;
  size_t running_ = 0, done_ = 0, hardest_ = 0, cubes_left_ = 0;
  std::vector<pqe::Result> results_;
  std::vector<double> time_;
  std::atomic<bool> stop_{false}, cubes_done_{false};
  bool whole_won_ = false;
  std::exception_ptr error_;
};

// The worst status among the cubes, with its reason and every failure.
void settle_status(const SplitPlan &plan, const std::vector<pqe::Result> &results, pqe::Result &r) {
  r.status = pqe::Status::FINISHED;
  for (size_t i = 0; i < plan.cubes.size(); i++) {
    const pqe::Result &c = results[i];
    const std::string name = "cube " + std::to_string(i) + " (" + cube_text(plan.cubes[i].lits) + ")";
    for (const std::string &f : c.failures) r.failures.push_back(name + ": " + f);
    r.warnings.insert(r.warnings.end(), c.warnings.begin(), c.warnings.end());
    if (rank(c.status) <= rank(r.status)) continue;
    r.status = c.status;
    r.reason = name + ": " + c.reason;
  }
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
void join_into(const SplitPlan &plan, const std::vector<pqe::Result> &results, const PqeProblem &data,
               const pqe::Options &o, Clock::time_point start, pqe::Result &r) {
  settle_status(plan, results, r);
  std::vector<SolvedCube> solved(plan.cubes.size());
  for (size_t i = 0; i < solved.size(); i++) solved[i] = SolvedCube{plan.cubes[i].lits, results[i].clauses};
  std::string why;
  // The clauses of an unfinished cube are each implied where the cube
  // holds: joined, each is implied by Exists X [F].
  if (r.status != pqe::Status::FINISHED)
    join_cubes(solved, r.clauses, why);
  else
    r.clauses = joined_result(solved, data, o, budget_left(o, start), why);
}

pqe::Result solve_split(const pqe::Problem &p, const pqe::Options &o, int depth) {
  const Clock::time_point start = Clock::now();
  const double cpu_before = pqe::cpu_seconds_with_children();
  const PqeProblem data = problem_data(p);
  const SplitPlan plan = plan_split(data, split_settings(depth, o, start));
  const size_t settled = std::count_if(plan.cubes.begin(), plan.cubes.end(), [](const SplitCube &c) { return c.settled; });
  if (o.log)
    o.log("split: " + std::to_string(plan.cubes.size()) + " cube(s), " + std::to_string(settled) +
          " settled by simplification, lookahead " + fixed2(seconds_since(start)) + " s");
  if (plan.cubes.size() == 1 && !plan.stopped) {
    if (o.log) o.log("split: no branch pays; the whole problem races");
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
    CubeRun run(p, o, plan, start);
    run.run();
    if (run.whole_won()) {
      r = run.results().back();
      r.stats.winner += " (the whole problem, ahead of the cubes)";
    } else {
      join_into(plan, run.results(), data, o, start, r);
      r.stats.winner = "split (" + std::to_string(plan.cubes.size()) + " cubes, " + std::to_string(settled) +
                       " settled by simplification)";
    }
  }
  if (o.on_clause)
    for (const pqe::Clause &C : r.clauses) o.on_clause(C);
  r.stats.wall_seconds = seconds_since(start);
  r.stats.cpu_seconds = pqe::cpu_seconds_with_children() - cpu_before;
  return r;
}
