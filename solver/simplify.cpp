#include "solver/simplify.h"

#include <algorithm>
#include <cstdlib>

#include "formula/clause_set.h"

namespace pqe_core {

// Notation: F the formula, G its targets, X the quantified and Y the free
// variables, H0 the clauses over Y set aside. Every step below keeps two
// facts, which start out true with F' = F, G' = G and H0 empty:
//   (1) Exists X [F]     ==  H0 & Exists X [F']
//   (2) H0 & Exists X [F \ G]  ==  H0 & Exists X [F' \ G']
// Then for any result H' of (F', G'), that is Exists X [F'] => H' and
// H' & Exists X [F' \ G'] == Exists X [F'], the clauses H0 and H' form a
// result of (F, G): by (2) and (1),
//   H0 & H' & Exists X [F \ G] == H0 & H' & Exists X [F' \ G']
//                              == H0 & Exists X [F'] == Exists X [F],
// and by (1) Exists X [F] implies H0 and Exists X [F'], hence H'.
// A step that leaves both Exists X [F'] and Exists X [F' \ G'] unchanged
// keeps (1) and (2) trivially; the others say why they keep them.

namespace {

int var_of(int lit) { return std::abs(lit); }

// Variables with more occurrences than this are not eliminated: the
// resolvents would cost more to build than they save.
constexpr size_t kMaxElimOccs = 16;
// Nor when a resolvent would be longer than this.
constexpr size_t kMaxResolventLen = 16;
// Rounds of subsumption, elimination and blocked clauses; each round after
// the first only finds what the previous one made possible.
constexpr int kMaxRounds = 5;
// Steps (a clause, a variable, a literal) between two looks at the stop
// request: each step is short, and asking may read the clock.
constexpr int64_t kPollEvery = 256;

class Simplifier {
 public:
  Simplifier(const PqeProblem &p, const std::function<bool()> &stop);
  Simplified run();

 private:
  // Every step ends where facts (1) and (2) hold: a stop between steps
  // leaves a correct, less simplified problem.
  bool stopping();
  bool is_free(int lit) const { return free_[var_of(lit)] != 0; }
  bool live(int c) const { return db_.live(c); }
  void add_clause(CUBE lits, bool target);
  void remove_clause(int c);
  void found_empty();
  void review(int c);
  void assign(int lit);
  void propagate();
  void subsume();
  bool in_target(int v);
  bool eliminate_var(int v);
  void eliminate();
  void eliminate_blocked();
  int64_t vars_occurring() const;
  Simplified result();

  const PqeProblem &p_;
  std::vector<char> free_;
  ClauseSet db_;                        // the clauses of F', removed ones kept by index
  std::vector<char> target_;            // per clause of db_: in G'
  std::vector<signed char> val_;        // per variable: 0 open, 1 true, -1 false
  std::vector<int> queue_;              // assigned literals still to propagate
  bool unsat_ = false;
  bool changed_ = false;
  bool loaded_ = false;  // every clause of F is in db_
  const std::function<bool()> &stop_;
  int64_t steps_ = 0;
  Simplified out_;
};

// Loading a large F takes seconds: a stop cuts it short, and then F' is
// not all of F and only H0 is of use (see result).
Simplifier::Simplifier(const PqeProblem &p, const std::function<bool()> &stop)
    : p_(p), free_(free_mask(p)), db_(p.num_vars), val_(p.num_vars + 1, 0), stop_(stop) {
  std::vector<char> target(p.F.size(), 0);
  for (int t : p.targets) target[t] = 1;
  out_.stats.clauses_before = static_cast<int64_t>(p.F.size());
  for (size_t i = 0; i < p.F.size() && !stopping(); i++) add_clause(p.F[i], target[i] != 0);
  loaded_ = !out_.stopped;
  // A cut load counts the problem's variables: F' is not all of F.
  out_.stats.vars_before = loaded_ ? vars_occurring() : p.num_vars;
}

bool Simplifier::stopping() {
  if (!out_.stopped && stop_ && ++steps_ % kPollEvery == 0) out_.stopped = stop_();
  return out_.stopped;
}

// Normalized; a tautology, true everywhere, is left out of both formulas.
void Simplifier::add_clause(CUBE lits, bool target) {
  if (!normalize_clause(lits)) return;
  const int c = db_.add(std::move(lits));
  target_.push_back(target ? 1 : 0);
  review(c);
}

void Simplifier::remove_clause(int c) {
  db_.remove(c);
  changed_ = true;
}

// F' is unsatisfiable: the empty clause, implied by F, is the whole result.
void Simplifier::found_empty() {
  unsat_ = true;
  queue_.clear();
}

// Looks at a clause that is new or lost literals.
// A target over Y only is implied by Exists X [F'], so moving it from G' to
// H0 (keeping it in F' as a non-target) keeps (1), and (2) since
// H0 & C & Exists X [F' \ G'] == H0 & C & Exists X [F' \ G' & C].
// Empty and unit non-targets are handled by found_empty and assign.
void Simplifier::review(int c) {
  const CUBE &lits = db_[c];
  if (target_[c] && std::all_of(lits.begin(), lits.end(), [&](int l) { return is_free(l); })) {
    target_[c] = 0;
    out_.H0.push_back(lits);
    changed_ = true;
  }
  if (target_[c]) return;
  if (lits.empty()) found_empty();
  if (lits.size() == 1 && val_[var_of(lits[0])] == 0) assign(lits[0]);
}

// A unit non-target clause (l) is in F' and in F' \ G': each equals l & its
// reduct by l. For l over X, Exists x [l & R] == R|l, so both projections
// stay. For l over Y, (l) goes to H0: Exists X [F'] == l & Exists X [F'|l],
// and likewise for F' \ G', so (1) and (2) hold with l in H0 and F'|l.
// A unit target is not propagated: F' \ G' does not hold it.
void Simplifier::assign(int lit) {
  val_[var_of(lit)] = lit > 0 ? 1 : -1;
  queue_.push_back(lit);
  out_.stats.units++;
  if (is_free(lit)) out_.H0.push_back({lit});
}

void Simplifier::propagate() {
  while (!queue_.empty() && !unsat_ && !stopping()) {
    const int lit = queue_.back();
    queue_.pop_back();
    for (int c : db_.live_occs(lit)) remove_clause(c);
    for (int c : db_.live_occs(-lit)) {
      if (!live(c)) continue;
      db_.drop_literal(c, -lit);
      changed_ = true;
      review(c);
      if (unsat_) return;
    }
  }
}

// D is removed when a clause C with C a subset of D is in F'. F' & D == F',
// so Exists X [F'] stays. F' \ G' stays when D is a target (it is not in
// F' \ G') or C is not (then C is in F' \ G' and subsumes D there). A target
// C subsuming a non-target D leaves D: F' \ G' would lose it.
void Simplifier::subsume() {
  std::vector<int> order;
  for (int c = 0; c < db_.size(); c++)
    if (live(c)) order.push_back(c);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return db_[a].size() < db_[b].size(); });
  for (int c : order) {
    if (stopping()) return;
    if (!live(c) || db_[c].empty()) continue;
    int best = db_[c][0];
    for (int lit : db_[c])
      if (db_.live_occs(lit).size() < db_.live_occs(best).size()) best = lit;
    for (int d : db_.live_occs(best)) {
      if (d == c || !live(d) || (target_[c] && !target_[d])) continue;
      if (!db_.subsumes(db_[c], db_[d])) continue;
      remove_clause(d);
      out_.stats.subsumed++;
    }
  }
}

bool Simplifier::in_target(int v) {
  for (int lit : {v, -v})
    for (int c : db_.live_occs(lit))
      if (target_[c]) return true;
  return false;
}

// A quantified x in no target: F' = Fx & F~x & R, where Fx holds x, F~x
// holds ~x and R neither. Exists x [F'] == R & Res, Res the resolvents of
// Fx with F~x, and since every target lies in R,
// Exists x [F' \ G'] == (R \ G') & Res too. So F' becomes R & Res with the
// resolvents as non-targets and both projections stay. Only done when Res
// has no more clauses than Fx and F~x together.
bool Simplifier::eliminate_var(int v) {
  ElimRule rule;
  rule.may_eliminate = [this](int x) { return !free_[x] && val_[x] == 0 && !in_target(x); };
  rule.max_occs = kMaxElimOccs;
  rule.max_resolvent_len = kMaxResolventLen;
  std::vector<int> gone;
  DNF resolvents;
  if (!db_.elimination(v, rule, gone, resolvents)) return false;
  for (int c : gone) remove_clause(c);
  out_.stats.eliminated++;
  for (CUBE &r : resolvents) add_clause(std::move(r), false);
  return true;
}

void Simplifier::eliminate() {
  for (int v = 1; v <= p_.num_vars && !unsat_ && !stopping(); v++)
    if (eliminate_var(v)) propagate();
}

// D (not a target) is blocked on its literal l over X when every resolvent
// of D on l with a clause of F' is a tautology (ClauseSet::blocked_on).
// Removing D keeps Exists X [F']: from a model of F' \ {D} that falsifies
// D, flipping the variable of l satisfies D, and every clause E holding ~l
// stays true because it holds some k with ~k in D, and ~k is false there.
// The values of Y do not change. D is blocked in F' \ G' as well (fewer
// clauses), and it is in both formulas, so Exists X [F' \ G'] stays too.
void Simplifier::eliminate_blocked() {
  for (int c = 0; c < db_.size() && !stopping(); c++) {
    if (!live(c) || target_[c]) continue;
    for (int lit : db_[c])
      if (!is_free(lit) && db_.blocked_on(db_[c], lit)) {
        remove_clause(c);
        out_.stats.blocked++;
        break;
      }
  }
}

int64_t Simplifier::vars_occurring() const {
  std::vector<char> seen(p_.num_vars + 1, 0);
  for (int c = 0; c < db_.size(); c++)
    if (db_.live(c))
      for (int lit : db_[c]) seen[var_of(lit)] = 1;
  return std::count(seen.begin(), seen.end(), 1);
}

// The live clauses in their order, targets renumbered. An unsatisfiable F'
// leaves the empty clause alone, in both F' and H0. No target left: by (2)
// and (1) H0 & Exists X [F \ G] == H0 & Exists X [F'] == Exists X [F], so
// H0 is a whole result, also after a stop.
Simplified Simplifier::result() {
  Simplified &s = out_;
  s.prob.num_vars = p_.num_vars;
  s.prob.free_vars = p_.free_vars;
  if (unsat_) {
    s.prob.F = {CUBE{}};
    s.H0 = {CUBE{}};
    s.settled = true;
    s.stats.clauses_after = 1;
    return s;
  }
  // A unit target over Y reaches H0 both as a target and as a unit.
  std::sort(s.H0.begin(), s.H0.end());
  s.H0.erase(std::unique(s.H0.begin(), s.H0.end()), s.H0.end());
  // Stopped, the run ends: F' is not copied (a second of work on a large
  // problem), and H0 is a part of a result. Between steps (1) says that
  // Exists X [F] implies H0. A cut load has not made (1) hold, but each
  // clause of H0 is then a clause of F over Y (a target, or a unit), which
  // Exists X [F] implies too.
  if (!loaded_) {
    s.stats.clauses_after = s.stats.clauses_before;
    s.stats.vars_after = s.stats.vars_before;
    return s;
  }
  int64_t live_clauses = 0, live_targets = 0;
  for (int c = 0; c < db_.size(); c++) {
    if (!db_.live(c)) continue;
    ++live_clauses;
    live_targets += target_[c];
    if (s.stopped) continue;
    if (target_[c]) s.prob.targets.push_back(static_cast<int>(s.prob.F.size()));
    s.prob.F.push_back(db_[c]);
  }
  s.settled = live_targets == 0;
  s.stats.clauses_after = live_clauses;
  s.stats.vars_after = vars_occurring();
  return s;
}

Simplified Simplifier::run() {
  propagate();
  for (int round = 0; round < kMaxRounds && !unsat_ && !stopping(); round++) {
    changed_ = false;
    subsume();
    eliminate();
    if (!unsat_) eliminate_blocked();
    if (!changed_) break;
  }
  return result();
}

}  // namespace

Simplified simplify(const PqeProblem &p, const std::function<bool()> &stop) { return Simplifier(p, stop).run(); }

}  // namespace pqe_core
