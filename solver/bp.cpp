#include "solver/bp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <cadical.hpp>

#include "sat/cadical_adapter.h"

namespace pqe_core {

// Why the result is right. Let F' be F without the targets dropped so far,
// with the clauses of H found so far; F' starts as F.
// - Every clause h of H is implied by F': solver S holds F' (each active
//   target switched on by its selector assumption), and F' with the failed
//   point values is unsatisfiable, so F' implies h, their negation. h is
//   over Y, so Exists X [F'] implies h and adding h keeps Exists X [F'].
// - A block for the model x* of S is the region R of free assignments y'
//   under which x* with y' satisfies every clause of F not dropped at the
//   time; P excludes R through one clause over auxiliary variables b, each
//   b implying that the Y part of a clause x* leaves false is false.
//   Targets are only ever dropped, so x* with a y' of R still satisfies F
//   minus the targets dropped later: the blocks stay valid, and P keeps them.
// - Solver P holds F' without the current target C, and the blocks. When P
//   has no model falsifying C, every model (x, y) of F' \ {C} either
//   satisfies C or has y in some R, where x* with y satisfies F minus the
//   dropped targets, and H since y satisfies F' \ {C}: then y extends to a
//   model of F'. So Exists X [F' \ {C}] == Exists X [F'], and C is dropped.
// By induction Exists X [F'] stays Exists X [F]. At the end F' is
// (F \ G) & H, so H & Exists X [F \ G] == Exists X [F].
// Each point is new to P (a clause of H or a block excludes it), so the
// loop for one target ends.

namespace {

// Progress lines within a target: one per this many points.
constexpr int64_t kReportEvery = 1000;
// Conflicts one try of shrinking a core may take.
constexpr int kShrinkConflicts = 1000;
// Clauses loaded between two looks at the stop request.
constexpr size_t kLoadPollEvery = 4096;

// Lets a stop request end a solver call that is under way.
class StopFlag : public CaDiCaL::Terminator {
 public:
  explicit StopFlag(const std::atomic<bool> *stop) : stop_(stop) {}
  bool terminate() override { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

 private:
  const std::atomic<bool> *stop_;
};

class Bp {
 public:
  Bp(const PqeProblem &p, const BpOptions &opts, const ClauseSink &sink);
  BpStats run();

 private:
  // Selector true switches target t (its number in p.targets) off.
  int selector(int t) const { return p_.num_vars + 1 + t; }
  bool is_free(int lit) const { return free_[std::abs(lit)] != 0; }
  // false when a stop came first.
  bool load();
  std::vector<int> target_order() const;
  CUBE active_targets(int skip) const;
  void prove_redundant(int t);
  CUBE point_values();
  void shrink(CUBE &core, const CUBE &on);
  void add_to_h(const CUBE &h);
  void block_region();
  int aux_of(const CUBE &y_part);
  void drop(int t);
  void report(int t, const char *what) const;
  bool stopping() { return stop_flag_.terminate(); }

  const PqeProblem &p_;
  const BpOptions &opts_;
  const ClauseSink &sink_;
  const std::vector<char> free_;
  std::vector<int> clause_target_;  // per clause of F: its target number, -1 for none
  std::vector<CUBE> x_part_, y_part_;
  std::vector<char> dropped_;       // per target number
  std::vector<int> yvars_, xvars_;  // the variables of F
  // The clauses that can bound a region (those with a Y part, but for
  // non-targets over Y only) and their quantified variables.
  std::vector<int> region_clauses_, region_xvars_;
  std::vector<signed char> xval_;   // per variable: the last model of S
  StopFlag stop_flag_;
  CadicalSolver P_, S_;
  std::map<CUBE, int> aux_;
  int next_var_ = 0;
  bool unsat_ = false;
  int64_t taken_ = 0;  // targets taken so far, for the progress lines
  BpStats stats_;
};

Bp::Bp(const PqeProblem &p, const BpOptions &opts, const ClauseSink &sink)
    : p_(p), opts_(opts), sink_(sink), free_(free_mask(p)), clause_target_(p.F.size(), -1),
      x_part_(p.F.size()), y_part_(p.F.size()), dropped_(p.targets.size(), 0), xval_(p.num_vars + 1, 0),
      stop_flag_(opts.stop) {
  if (opts.stop == nullptr) return;
  P_.raw().connect_terminator(&stop_flag_);
  S_.raw().connect_terminator(&stop_flag_);
}

bool Bp::load() {
  const int T = static_cast<int>(p_.targets.size());
  for (int t = 0; t < T; t++) clause_target_[p_.targets[t]] = t;
  std::vector<char> seen(p_.num_vars + 1, 0);
  for (size_t i = 0; i < p_.F.size(); i++)
    for (int lit : p_.F[i]) {
      (is_free(lit) ? y_part_ : x_part_)[i].push_back(lit);
      if (!seen[std::abs(lit)]++) (is_free(lit) ? yvars_ : xvars_).push_back(std::abs(lit));
    }
  std::vector<char> in_region(p_.num_vars + 1, 0);
  for (size_t i = 0; i < p_.F.size(); i++) {
    if (y_part_[i].empty() || (x_part_[i].empty() && clause_target_[i] < 0)) continue;
    region_clauses_.push_back(static_cast<int>(i));
    for (int lit : x_part_[i])
      if (!in_region[std::abs(lit)]++) region_xvars_.push_back(std::abs(lit));
  }
  next_var_ = p_.num_vars + T + 1;
  for (CadicalSolver *s : {&P_, &S_}) {
    s->reserve(next_var_ - 1);
    for (int v : yvars_) s->freeze(v);
    for (int t = 0; t < T; t++) s->freeze(selector(t));
    for (size_t i = 0; i < p_.F.size(); i++) {
      // Loading a large formula takes seconds: a stop must not wait for it.
      if (i % kLoadPollEvery == 0 && stopping()) return false;
      CLAUSE C = p_.F[i];
      if (clause_target_[i] >= 0) C.push_back(selector(clause_target_[i]));
      s->add_clause(C);
    }
  }
  return true;
}

std::vector<int> Bp::target_order() const {
  std::vector<int> order;
  for (size_t t = 0; t < p_.targets.size(); t++) order.push_back(static_cast<int>(t));
  if (opts_.order == TargetOrder::REVERSE) std::reverse(order.begin(), order.end());
  if (opts_.order == TargetOrder::SHORT_FIRST)
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return p_.F[p_.targets[a]].size() < p_.F[p_.targets[b]].size();
    });
  return order;
}

// Assumptions that switch on every target not dropped but skip.
CUBE Bp::active_targets(int skip) const {
  CUBE on;
  for (size_t t = 0; t < dropped_.size(); t++)
    if (!dropped_[t] && static_cast<int>(t) != skip) on.push_back(-selector(static_cast<int>(t)));
  return on;
}

CUBE Bp::point_values() {
  CUBE y;
  for (int v : yvars_) y.push_back(P_.model_true(v) ? v : -v);
  return y;
}

void Bp::prove_redundant(int t) {
  CUBE falsify_c = active_targets(t);
  falsify_c.push_back(selector(t));
  for (int lit : p_.F[p_.targets[t]]) falsify_c.push_back(-lit);
  const CUBE on = active_targets(-1);
  // A solve cut short by a stop request looks unsatisfiable: the request is
  // checked before any answer is used.
  for (;;) {
    const bool point = P_.solve(falsify_c);
    if (stopping()) return;
    if (!point) break;
    stats_.points++;
    if (opts_.log && stats_.points % kReportEvery == 0) report(t, "working");
    const CUBE y = point_values();
    if (opts_.point_phases)
      for (int v : xvars_) S_.phase(P_.model_true(v) ? v : -v);
    CUBE assumps = on;
    assumps.insert(assumps.end(), y.begin(), y.end());
    const bool extends = S_.solve(assumps);
    if (stopping()) return;
    if (extends) {
      block_region();
      continue;
    }
    CUBE core;
    for (int lit : y)
      if (S_.failed(lit)) core.push_back(lit);
    shrink(core, on);
    if (stopping()) return;
    CUBE h;
    for (int lit : core) h.push_back(-lit);
    add_to_h(h);
    // F' is unsatisfiable: the empty clause is the whole result.
    if (h.empty()) {
      unsat_ = true;
      return;
    }
  }
  drop(t);
}

// core: point values that S refutes under the targets switched on by on.
// Each try may give up after a budget of conflicts: the core it keeps is
// then larger but still refuted, and a hard formula does not stall here.
void Bp::shrink(CUBE &core, const CUBE &on) {
  if (opts_.shrink == CoreShrink::NONE) return;
  auto refuted = [&](const CUBE &lits) {
    CUBE assumps = on;
    assumps.insert(assumps.end(), lits.begin(), lits.end());
    if (S_.solve_limited(assumps, kShrinkConflicts) != 0) return false;
    CUBE failed;
    for (int lit : lits)
      if (S_.failed(lit)) failed.push_back(lit);
    core = failed;
    return true;
  };
  for (size_t before = core.size() + 1; core.size() < before;) {
    before = core.size();
    if (!refuted(CUBE(core))) break;
  }
  if (opts_.shrink != CoreShrink::MINIMIZE) return;
  for (size_t i = 0; i < core.size();) {
    CUBE rest = core;
    rest.erase(rest.begin() + static_cast<long>(i));
    if (!refuted(rest)) i++;
  }
}

void Bp::add_to_h(const CUBE &h) {
  sink_(h);
  P_.add_clause(h);
  S_.add_clause(h);
  stats_.clauses++;
}

// Excludes from P the region of the free assignments under which S's model
// x* satisfies F minus the dropped targets. Clauses without a Y part are
// left out, as x* satisfies them, and so are non-targets over Y only: P
// holds them for good, so every point satisfies them.
void Bp::block_region() {
  for (int v : region_xvars_) xval_[v] = S_.model_true(v) ? 1 : -1;
  CLAUSE block;
  for (int i : region_clauses_) {
    const int t = clause_target_[i];
    if (t >= 0 && dropped_[t]) continue;
    const bool x_sat = std::any_of(x_part_[i].begin(), x_part_[i].end(),
                                   [&](int lit) { return (lit > 0) == (xval_[std::abs(lit)] > 0); });
    if (x_sat) continue;
    block.push_back(y_part_[i].size() == 1 ? -y_part_[i][0] : aux_of(y_part_[i]));
  }
  std::sort(block.begin(), block.end());
  block.erase(std::unique(block.begin(), block.end()), block.end());
  P_.add_clause(block);
  stats_.blocks++;
}

// The auxiliary variable b of P with b implying that y_part is false.
int Bp::aux_of(const CUBE &y_part) {
  auto it = aux_.find(y_part);
  if (it != aux_.end()) return it->second;
  const int b = next_var_++;
  P_.freeze(b);
  for (int lit : y_part) P_.add_clause({-b, -lit});
  aux_.emplace(y_part, b);
  stats_.aux_vars++;
  return b;
}

void Bp::drop(int t) {
  dropped_[t] = 1;
  stats_.targets_dropped++;
  P_.add_clause({selector(t)});
  S_.add_clause({selector(t)});
}

void Bp::report(int t, const char *what) const {
  char line[200];
  snprintf(line, sizeof line, "bp: target %lld of %zu (clause %d) %s: %lld points, %lld clauses of H, %lld blocks",
           static_cast<long long>(taken_), p_.targets.size(), p_.targets[t], what,
           static_cast<long long>(stats_.points), static_cast<long long>(stats_.clauses),
           static_cast<long long>(stats_.blocks));
  opts_.log(line);
}

BpStats Bp::run() {
  if (!load()) {
    stats_.stopped = true;
    return stats_;
  }
  for (int t : target_order()) {
    taken_++;
    prove_redundant(t);
    if (stopping()) {
      stats_.stopped = true;
      break;
    }
    if (unsat_) {
      if (opts_.log) opts_.log("bp: the formula is unsatisfiable");
      break;
    }
    if (opts_.log) report(t, "done");
  }
  return stats_;
}

}  // namespace

BpStats solve_bp(const PqeProblem &p, const BpOptions &opts, const ClauseSink &sink) {
  return Bp(p, opts, sink).run();
}

}  // namespace pqe_core
