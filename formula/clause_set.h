// The clause toolkit of the formula simplifiers (the result checker's
// projection and pqe-solve's simplification): clause normalization, a set of
// clauses with an occurrence index per literal, resolution, subsumption,
// blocked clauses and bounded variable elimination. The steps here only
// report what holds of the clauses; each caller decides what it may remove
// and says why that keeps the formulas it cares about.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "formula/types.h"

namespace pqe_core {

// Index of a literal in per-literal tables: 2v for v, 2v+1 for -v.
inline int lit_code(int lit) { return 2 * std::abs(lit) + (lit < 0 ? 1 : 0); }

// Sorts C by variable, -v before v, and drops repeated literals. False when
// C holds a literal and its negation: such a clause is true everywhere, so
// a formula without it has the same models.
bool normalize_clause(CLAUSE &C);

// When bounded variable elimination may take a variable out: the caller's
// rule first, then the bounds on the work and on the clauses it would add.
struct ElimRule {
  std::function<bool(int)> may_eliminate;  // empty: every variable may go
  size_t max_occs = SIZE_MAX;              // more clauses of v than this: v stays
  size_t max_pairs = SIZE_MAX;             // more pairs to resolve than this: v stays
  size_t max_resolvent_len = SIZE_MAX;     // a longer resolvent: v stays
  // Compare the distinct resolvents with the clauses of v (building up to
  // four times as many before repeats are removed); else count every
  // resolvent as it comes, in the order it comes.
  bool count_distinct = false;
};

// Clauses over variables 1..num_vars, each normalized, with an index per
// literal. A removed clause keeps its index; the index drops it lazily.
class ClauseSet {
 public:
  explicit ClauseSet(int num_vars);

  // Adds a normalized clause; returns its index.
  int add(CLAUSE C);
  void remove(int i) { alive_[i] = 0; }
  bool live(int i) const { return alive_[i] != 0; }
  int size() const { return static_cast<int>(clauses_.size()); }
  const CLAUSE &operator[](int i) const { return clauses_[i]; }
  // Takes lit out of clause i in place. The index of lit may still name i:
  // the caller looks lit up no more (its variable has a value).
  void drop_literal(int i, int lit);

  // The live clauses holding lit, in the order they were added.
  const std::vector<int> &live_occs(int lit);

  // Whether every literal of small is in big.
  bool subsumes(const CLAUSE &small, const CLAUSE &big);
  // Whether d is blocked on its literal lit: every resolvent of d on lit
  // with a live clause is a tautology.
  bool blocked_on(const CLAUSE &d, int lit);
  // The resolvent of clause p (holding v) and clause n (holding -v) on v,
  // normalized; false when it is a tautology.
  bool resolvent(int p, int n, int v, CLAUSE &out);
  // Bounded variable elimination of v, when rule allows it: the live
  // clauses of v (those with v, then those with -v) and their resolvents
  // on v that are not tautologies. The caller removes the first and adds the
  // second: with R the clauses without v, Exists v [F] == R & resolvents
  // (Davis-Putnam: a model of R & resolvents in which some clause with v is
  // false makes every clause with -v true through another literal, so v = 0
  // satisfies F; otherwise v = 1 does).
  bool elimination(int v, const ElimRule &rule, std::vector<int> &clauses_of_v, DNF &resolvents);

 private:
  // Starts a fresh marking of literals.
  void next_stamp() { stamp_now_++; }
  void mark(int lit) { stamp_[lit_code(lit)] = stamp_now_; }
  bool marked(int lit) const { return stamp_[lit_code(lit)] == stamp_now_; }

  DNF clauses_;                          // every clause added; alive_ says which count
  std::vector<char> alive_;
  std::vector<std::vector<int>> occs_;   // per literal code, clause indices (some removed)
  std::vector<int64_t> stamp_;           // per literal code, for marking
  int64_t stamp_now_ = 0;
};

}  // namespace pqe_core
