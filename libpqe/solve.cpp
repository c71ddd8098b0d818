// pqe::solve: the problem renumbered to its occurring variables,
// simplified, then raced; H mapped back, each clause once.
#include <algorithm>
#include <cmath>
#include <new>
#include <set>

#include <minisat/mtl/XAlloc.h>

#include "libpqe/helpers.h"
#include "libpqe/problem_impl.h"
#include "libpqe/settings.h"
#include "solver/portfolio.h"
#include "solver/simplify.h"

using pqe_core::CUBE;
using pqe_core::DNF;
using pqe_core::Clock;
using pqe_core::RaceEnd;
using pqe_core::RaceOptions;
using pqe_core::RaceResult;
using pqe_core::Simplified;
using pqe_core::SimplifyStats;
using pqe_core::StrategyFailure;

namespace pqe {
namespace {

// The typed fields and the named values, by the rules of the settings.
void check_options(const Options &o) {
  for (const pqe_core::SettingRow &row : pqe_core::setting_table())
    if (row.get_solve) pqe_core::check_setting(row, row.get_solve(o));
  for (const auto &named : o.strategy_settings) {
    const pqe_core::SettingRow &row = pqe_core::setting_row(named.first);
    if (row.scope != pqe_core::Scope::STRATEGY) throw InputError("setting " + row.name + " is not a strategy's");
    pqe_core::parse_setting(row, named.second);
  }
  for (auto s = o.strategies.begin(); s != o.strategies.end(); ++s)
    if (std::find(o.strategies.begin(), s, *s) != s)
      throw InputError(std::string("strategy ") + strategy_name(*s) + " given twice");
}

std::vector<const pqe_core::StrategyRow *> strategies_of(const Options &o) {
  std::vector<const pqe_core::StrategyRow *> out;
  for (const pqe_core::StrategyEntry &row : pqe_core::strategy_table())
    if (o.strategies.empty() && row.in_default) out.push_back(&row);
  // check_options has refused repeats.
  for (Strategy s : o.strategies) out.push_back(&pqe_core::strategy_row(s));
  return out;
}

// Every strategy's settings, each as set or by default: what the race
// hands to a strategy wherever it runs.
pqe_core::SettingValues settings_of(const Options &o) {
  pqe_core::SettingValues values;
  for (const pqe_core::SettingRow &row : pqe_core::setting_table())
    if (row.scope == pqe_core::Scope::STRATEGY)
      values[row.name] = pqe_core::setting_text(row, pqe_core::strategy_setting(o.strategy_settings, row.name));
  return values;
}

// H as it grows: clauses in the caller's numbers, each once whatever the
// order of its literals, each passed to on_clause as it comes.
class Collector {
 public:
  Collector(const VarMap &map, const Options &o, std::vector<Clause> &H) : map_(map), o_(o), H_(H) {}

  void add(const CUBE &C) {
    if (insert(C) && o_.on_clause) o_.on_clause(H_.back());
  }

  // A finished race's H: the simplification's clauses and the winner's.
  // The winner's H solves the simplified problem alone, so the clauses that
  // losing strategies streamed (implied by Exists X [F], but not needed)
  // are left out; the caller has had them through on_clause.
  void keep_only(const DNF &h0, const DNF &winner) {
    H_.clear();
    seen_.clear();
    for (const CUBE &C : h0) insert(C);
    for (const CUBE &C : winner) insert(C);
  }

 private:
  // False when C is in H already.
  bool insert(const CUBE &C) {
    Clause c = map_.to_original(C);
    Clause key = c;
    std::sort(key.begin(), key.end());
    if (!seen_.insert(std::move(key)).second) return false;
    H_.push_back(std::move(c));
    return true;
  }

  const VarMap &map_;
  const Options &o_;
  std::vector<Clause> &H_;
  std::set<Clause> seen_;
};

SimplifyFigures figures_of(const SimplifyStats &s, size_t h0) {
  SimplifyFigures f;
  f.units = s.units;
  f.subsumed = s.subsumed;
  f.eliminated = s.eliminated;
  f.blocked = s.blocked;
  f.clauses_before = s.clauses_before;
  f.clauses_after = s.clauses_after;
  f.vars_before = s.vars_before;
  f.vars_after = s.vars_after;
  f.clauses_of_h = static_cast<int64_t>(h0);
  return f;
}

Clock::time_point deadline_of(const Options &o, Clock::time_point start) {
  return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.time_limit));
}

bool past_limit(const Options &o, Clock::time_point start) {
  return o.time_limit > 0 && Clock::now() >= deadline_of(o, start);
}

RaceOptions race_options(const Options &o, const VarMap &map, Collector &h, Clock::time_point start) {
  RaceOptions r;
  r.strategies = strategies_of(o);
  // Strategies the caller names take equal turns.
  r.keep_first = o.strategies.empty();
  r.jobs = static_cast<size_t>(o.jobs > 0 ? o.jobs : available_cores());
  r.has_deadline = o.time_limit > 0;
  if (r.has_deadline) r.deadline = deadline_of(o, start);
  r.terminate = o.terminate;
  r.on_clause = [&h](const CUBE &C) { h.add(C); };
  r.log = o.log;
  r.on_process = o.on_process;
  const std::vector<std::string> dirs = helper_dirs(o.helper_dir);
  r.locate = [dirs](const char *program, std::string &why) { return find_helper(dirs, program, why); };
  r.names = map.names();
  r.settings = settings_of(o);
  return r;
}

Status status_of(RaceEnd e) {
  switch (e) {
    case RaceEnd::FINISHED:
      return Status::FINISHED;
    case RaceEnd::LIMIT:
      return Status::LIMIT;
    case RaceEnd::STOPPED:
      return Status::STOPPED;
    case RaceEnd::FAILED:
      break;
  }
  return Status::FAILED;
}

std::string reason_of(const RaceResult &race) {
  switch (race.end) {
    case RaceEnd::FINISHED:
      return "";
    case RaceEnd::LIMIT:
      return "the time limit was reached";
    case RaceEnd::STOPPED:
      return "stopped";
    case RaceEnd::FAILED:
      break;
  }
  std::string why = "every strategy failed";
  for (size_t i = 0; i < race.failures.size(); ++i)
    why += (i == 0 ? ": " : "; ") + race.failures[i].strategy + ": " + race.failures[i].why;
  return why;
}

// The end of a run that a stop request or the time limit cut short before
// the race: the limit when it has passed, else a stop.
void end_early(const Options &o, Clock::time_point start, Result &r) {
  RaceResult none;
  none.end = past_limit(o, start) ? RaceEnd::LIMIT : RaceEnd::STOPPED;
  r.status = status_of(none.end);
  r.reason = reason_of(none);
}

void solve_into(const Problem::Impl &p, const Options &o, Clock::time_point start, Result &r) {
  const std::function<bool()> stop = [&o, start] { return (o.terminate && o.terminate()) || past_limit(o, start); };
  const Renumbered rn = renumber(p, {}, stop);
  if (rn.stopped) return end_early(o, start, r);
  Collector h(rn.map, o, r.clauses);
  const RaceOptions ro = race_options(o, rn.map, h, start);
  const Simplified s = simplify(rn.prob, stop);
  r.stats.simplification = figures_of(s.stats, s.H0.size());
  for (const CUBE &C : s.H0) h.add(C);
  if (s.settled) {
    r.status = Status::FINISHED;
    r.stats.winner = "simplification";
    return;
  }
  // A stop ends the run: the race would only see it.
  if (s.stopped) return end_early(o, start, r);
  // The race itself tells a limit from a stop, at once.
  const RaceResult race = run_race(s.prob, ro);
  r.status = status_of(race.end);
  r.reason = reason_of(race);
  r.stats.winner = race.winner;
  if (race.end == RaceEnd::FINISHED) h.keep_only(s.H0, race.winner_clauses);
  for (const StrategyFailure &f : race.failures) r.failures.push_back("strategy " + f.strategy + " failed: " + f.why);
  r.warnings = race.warnings;
}

}  // namespace

const char *status_name(Status s) {
  switch (s) {
    case Status::FINISHED:
      return "finished";
    case Status::LIMIT:
      return "limit";
    case Status::STOPPED:
      return "stopped";
    case Status::FAILED:
      break;
  }
  return "failed";
}

const char *version() { return PQE_VERSION; }

Result solve(const Problem &p, const Options &o) {
  check_options(o);
  const Clock::time_point start = Clock::now();
  const double cpu_before = cpu_seconds_with_children();
  Result r;
  try {
    solve_into(impl_of(p), o, start, r);
  } catch (const std::bad_alloc &) {
    r.status = Status::FAILED;
    r.reason = "out of memory";
  } catch (const Minisat::OutOfMemoryException &) {
    r.status = Status::FAILED;
    r.reason = "out of memory";
  }
  r.stats.wall_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.stats.cpu_seconds = cpu_seconds_with_children() - cpu_before;
  return r;
}

}  // namespace pqe
