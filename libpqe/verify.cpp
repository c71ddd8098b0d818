// pqe::verify: the result checker on the problem renumbered to the
// variables that occur, run in a thread of its own so that the calling
// thread can poll terminate and the clock and interrupt it, with no signal.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include <minisat/mtl/XAlloc.h>

#include "libpqe/problem_impl.h"
#include "verifier/diagram_check.h"
#include "verifier/verifier.h"

using pqe_core::DNF;
using pqe_core::DiagramAnswer;
using pqe_core::DiagramCheckLimits;
using pqe_core::Outcome;
using pqe_core::PqeProblem;
using pqe_core::Verifier;
using pqe_core::check_by_diagrams;

namespace pqe {
namespace {

typedef std::chrono::steady_clock Clock;

// How often the calling thread looks at terminate and the clock.
const std::chrono::milliseconds kTick(5);
const char kByDiagrams[] = "decision diagrams";
const char kBySat[] = "SAT checks";
// A limit beyond this is none: the deadline must fit the clock.
const double kMaxSeconds = 100.0 * 365 * 24 * 3600;

void check_result_clauses(const std::vector<Clause> &H) {
  for (size_t i = 0; i < H.size(); ++i)
    for (int lit : H[i])
      if (lit == 0 || lit == INT_MIN)
        throw InputError("clause " + std::to_string(i + 1) + " of the result holds the literal " + std::to_string(lit));
}

// The diagram checks in a thread of their own, with their own copy of the
// problem: one diagram operation can run for minutes without a point
// where it could stop, so a check that no longer needs them lets the
// thread go (detached) rather than wait. Told to stop, it ends soon; a
// later diagram check in the process waits for the package meanwhile.
class DiagramRun {
 public:
  // on_decided runs on the diagram thread once they decide, unless the
  // owner has let the run go.
  static std::shared_ptr<DiagramRun> start(const PqeProblem &p, const DNF &H, const std::vector<int> &names,
                                           std::function<void()> on_decided) {
    std::shared_ptr<DiagramRun> run(new DiagramRun(p, H, names, std::move(on_decided)));
    run->thread_ = std::thread([run] { run->work(); });
    return run;
  }

  // Waits a tick at most; true once the checks have ended.
  bool wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    return ended_.wait_for(hold, kTick, [this] { return done_; });
  }

  // The answer, once wait() said so; stops the checks and lets the thread
  // go else.
  DiagramAnswer finish(std::vector<std::string> &lines) {
    stop_ = true;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      on_decided_ = nullptr;
      if (!done_) {
        thread_.detach();
        DiagramAnswer none;
        none.why = "stopped";
        return none;
      }
    }
    thread_.join();
    lines.swap(lines_);
    return answer_;
  }

 private:
  DiagramRun(const PqeProblem &p, const DNF &H, const std::vector<int> &names, std::function<void()> on_decided)
      : p_(p), H_(H), names_(names), on_decided_(std::move(on_decided)) {}

  void work() {
    const DiagramCheckLimits limits;  // the owner's clock ends the checks
    std::vector<std::string> lines;
    DiagramAnswer answer;
    try {
      answer = check_by_diagrams(p_, H_, names_, limits, stop_,
                                 [&lines](const std::string &line) { lines.push_back(line); });
    } catch (const std::bad_alloc &) {
      answer.why = "out of memory";
    }
    std::lock_guard<std::mutex> hold(mutex_);
    answer_ = answer;
    lines_.swap(lines);
    done_ = true;
    if (answer_.decided && on_decided_) on_decided_();
    ended_.notify_all();
  }

  const PqeProblem p_;
  const DNF H_;
  const std::vector<int> names_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ended_;
  std::function<void()> on_decided_;
  bool done_ = false;
  DiagramAnswer answer_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

// The checker's thread and what it shares with the calling thread.
class Check {
 public:
  Check(const Renumbered &rn, const DNF &H, bool log, VerifyMethod method)
      : rn_(rn), H_(H), log_(log), method_(method) {}

  void run() {
    pqe_core::Verdict v;
    std::string by;
    try {
      mark_started();
      v = decide(by);
    } catch (const std::bad_alloc &) {
      v = pqe_core::Verdict{Outcome::UNKNOWN, "out of memory"};
    } catch (const Minisat::OutOfMemoryException &) {
      v = pqe_core::Verdict{Outcome::UNKNOWN, "out of memory"};
    }
    std::lock_guard<std::mutex> hold(mutex_);
    verdict_ = v;
    if (v.outcome != Outcome::UNKNOWN) decided_by_ = by;
    done_ = true;
    changed_.notify_all();
  }

  // Ends the checks soon, whenever they start.
  void interrupt() {
    std::lock_guard<std::mutex> hold(mutex_);
    interrupted_ = true;
    if (verifier_ != nullptr) verifier_->interrupt();
  }

  // Waits a tick at most; passes on the lines so far. True once done.
  bool wait(const std::function<void(const std::string &)> &log) {
    std::vector<std::string> lines;
    bool done;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      changed_.wait_for(hold, kTick, [this] { return done_ || !lines_.empty(); });
      lines.swap(lines_);
      done = done_;
    }
    for (const std::string &line : lines) log(line);
    return done;
  }

  // When the checks began (the verifier was ready), if they have.
  bool checks_started(Clock::time_point &at) {
    std::lock_guard<std::mutex> hold(mutex_);
    at = started_;
    return has_started_;
  }

  const pqe_core::Verdict &verdict() const { return verdict_; }
  const std::string &decided_by() const { return decided_by_; }

 private:
  void mark_started() {
    std::lock_guard<std::mutex> hold(mutex_);
    started_ = Clock::now();
    has_started_ = true;
  }

  pqe_core::Verdict decide(std::string &by) {
    std::vector<std::string> lines;
    pqe_core::Verdict v;
    if (method_ == VerifyMethod::DIAGRAMS) {
      by = kByDiagrams;
      const std::shared_ptr<DiagramRun> run = DiagramRun::start(rn_.prob, H_, rn_.map.names(), nullptr);
      while (!run->wait() && !stopped()) {
      }
      const DiagramAnswer d = run->finish(lines);
      v = d.decided ? d.verdict : pqe_core::Verdict{Outcome::UNKNOWN, "the decision diagrams could not decide: " + d.why};
    } else if (method_ == VerifyMethod::SAT || rn_.prob.targets.empty()) {
      // Without targets only the clauses' implication is left to check,
      // which the SAT checks do at once.
      by = kBySat;
      v = by_sat(lines);
    } else {
      v = race(by, lines);
    }
    for (const std::string &line : lines) say(line);
    return v;
  }

  // Both at once: the diagrams decide at once some problems whose last
  // check the SAT checks cannot finish, and the SAT checks some whose
  // diagrams grow too big. The first answer stops the other.
  pqe_core::Verdict race(std::string &by, std::vector<std::string> &lines) {
    const std::shared_ptr<DiagramRun> run = DiagramRun::start(rn_.prob, H_, rn_.map.names(), [this] {
      std::lock_guard<std::mutex> hold(mutex_);
      diagrams_decided_ = true;
      if (verifier_ != nullptr) verifier_->interrupt();
    });
    std::vector<std::string> diagram_lines;
    pqe_core::Verdict v;
    try {
      v = by_sat(lines);
    } catch (...) {
      run->finish(diagram_lines);
      throw;
    }
    const DiagramAnswer d = run->finish(diagram_lines);
    if (v.outcome != Outcome::UNKNOWN || !d.decided) {
      by = kBySat;
      return v;
    }
    by = kByDiagrams;
    lines.swap(diagram_lines);
    return d.verdict;
  }

  bool stopped() {
    std::lock_guard<std::mutex> hold(mutex_);
    return interrupted_;
  }

  pqe_core::Verdict by_sat(std::vector<std::string> &lines) {
    Verifier verifier(rn_.prob, H_, rn_.map.names());
    publish(&verifier);
    const pqe_core::Verdict v = verifier.run([&lines](const std::string &line) { lines.push_back(line); });
    publish(nullptr);
    return v;
  }

  void publish(Verifier *v) {
    std::lock_guard<std::mutex> hold(mutex_);
    verifier_ = v;
    if (v != nullptr && (interrupted_ || diagrams_decided_)) v->interrupt();
  }

  void say(const std::string &line) {
    if (!log_) return;
    std::lock_guard<std::mutex> hold(mutex_);
    lines_.push_back(line);
    changed_.notify_all();
  }

  const Renumbered &rn_;
  const DNF &H_;
  const bool log_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const VerifyMethod method_;
  Verifier *verifier_ = nullptr;
  bool interrupted_ = false;
  bool diagrams_decided_ = false;
  std::string decided_by_;
  bool has_started_ = false;
  Clock::time_point started_;
  std::vector<std::string> lines_;
  bool done_ = false;
  pqe_core::Verdict verdict_;
};

Verification verification_of(const pqe_core::Verdict &v) {
  Verification out;
  out.reason = v.reason;
  switch (v.outcome) {
    case Outcome::VERIFIED:
      out.verdict = Verdict::VERIFIED;
      break;
    case Outcome::WRONG:
      out.verdict = Verdict::WRONG;
      break;
    case Outcome::UNKNOWN:
      out.verdict = Verdict::UNKNOWN;
      break;
  }
  return out;
}

}  // namespace

const char *verdict_name(Verdict v) {
  switch (v) {
    case Verdict::VERIFIED:
      return "VERIFIED";
    case Verdict::WRONG:
      return "WRONG";
    case Verdict::UNKNOWN:
      break;
  }
  return "UNKNOWN";
}

Verification verify(const Problem &p, const std::vector<Clause> &H, const VerifyOptions &o) {
  check_result_clauses(H);
  // H's variables are numbered too: the checker must tell a free one from a
  // quantified one and from one beyond the problem's variables.
  Renumbered rn = renumber(impl_of(p), variables_of(H));
  if (o.implied_only) rn.prob.targets.clear();
  DNF h;
  h.reserve(H.size());
  for (const Clause &C : H) {
    h.emplace_back();
    for (int lit : C) h.back().push_back(rn.map.lit_to_new(lit));
  }
  const bool limited = o.time_limit > 0 && o.time_limit < kMaxSeconds;
  const auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limited ? o.time_limit : 0));
  Check check(rn, h, static_cast<bool>(o.log), o.method);
  std::thread worker([&check] { check.run(); });
  const auto log = [&o](const std::string &line) { o.log(line); };
  bool timed_out = false, stopped = false;
  try {
    Clock::time_point started;
    while (!check.wait(log)) {
      if (timed_out || stopped) continue;
      stopped = o.terminate && o.terminate();
      timed_out = limited && check.checks_started(started) && Clock::now() >= started + limit;
      if (timed_out || stopped) check.interrupt();
    }
  } catch (...) {
    // A callback threw: the checks end before the exception leaves.
    check.interrupt();
    worker.join();
    throw;
  }
  worker.join();
  Verification out = verification_of(check.verdict());
  out.decided_by = check.decided_by();
  if (out.verdict == Verdict::UNKNOWN && timed_out && !stopped) {
    char seconds[32];
    snprintf(seconds, sizeof seconds, "%g", o.time_limit);
    out.reason = std::string("time limit of ") + seconds + " s reached, " + out.reason;
  }
  return out;
}

}  // namespace pqe
