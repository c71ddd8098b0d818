#include "verifier/projection.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace pqe_core {

namespace {

// Above this many resolvents a variable stays: trying it costs more than it
// saves.
const size_t kMaxResolvents = 2500;

bool satisfied(const CLAUSE &C, const std::vector<char> &values) {
  for (int lit : C)
    if (values[std::abs(lit)] == (lit > 0)) return true;
  return false;
}

}  // namespace

Projection::Projection(const DNF &F, const std::vector<char> &free)
    : free_(free), db_(static_cast<int>(free.size()) - 1), gone_(free.size(), 0), queued_(free.size(), 0) {
  for (const CLAUSE &C : F) add_clause(C);
  propagate_units();
  // A variable that stayed is tried again only once its clauses change.
  while (!todo_.empty() && !empty_clause_) {
    const int v = todo_.front();
    todo_.pop_front();
    queued_[v] = 0;
    if (!gone_[v] && try_eliminate(v)) propagate_units();
  }
  if (empty_clause_) {
    reduced_.assign(1, CLAUSE());
    return;
  }
  for (int i = 0; i < db_.size(); i++)
    if (db_.live(i)) reduced_.push_back(db_[i]);
}

void Projection::extend(std::vector<char> &values, const std::vector<char> &prefer) const {
  for (auto e = elims_.rbegin(); e != elims_.rend(); ++e) {
    values[e->var] = prefer[e->var];
    bool all = true;
    for (const CLAUSE &C : e->clauses) all = all && satisfied(C, values);
    if (!all) values[e->var] = !values[e->var];
    for (const CLAUSE &C : e->clauses) assert(satisfied(C, values));
  }
}

void Projection::add_clause(CLAUSE C) {
  if (!normalize_clause(C)) return;
  if (C.empty()) empty_clause_ = true;
  for (int lit : C) touch(std::abs(lit));
  const bool unit = C.size() == 1;
  const int i = db_.add(std::move(C));
  if (unit) units_.push_back(i);
}

void Projection::kill(int i) {
  db_.remove(i);
  for (int lit : db_[i]) touch(std::abs(lit));
}

void Projection::touch(int v) {
  if (free_[v] || gone_[v] || queued_[v]) return;
  queued_[v] = 1;
  todo_.push_back(v);
}

void Projection::propagate_units() {
  while (!units_.empty() && !empty_clause_) {
    const int i = units_.back();
    units_.pop_back();
    if (db_.live(i)) assign_unit(db_[i][0]);
  }
}

// A free unit stays as a clause of F'; a quantified one takes its variable
// out. Either way the clauses it satisfies go and the others lose its
// negation.
void Projection::assign_unit(int lit) {
  const int v = std::abs(lit);
  if (!free_[v]) {
    elims_.push_back(Elimination{v, DNF(1, CLAUSE{lit})});
    gone_[v] = 1;
  }
  bool kept = false;
  // Copies: the loops add and remove clauses.
  const std::vector<int> made_true = db_.live_occs(lit), shortened = db_.live_occs(-lit);
  for (int i : made_true) {
    if (free_[v] && !kept && db_[i].size() == 1) {
      kept = true;
      continue;
    }
    kill(i);
  }
  for (int i : shortened) {
    CLAUSE shorter;
    for (int l : db_[i])
      if (l != -lit) shorter.push_back(l);
    kill(i);
    add_clause(shorter);
  }
}

// Replaces the clauses of v by their resolvents when there are no more
// of these than of those (a pure literal has none). By the toolkit's
// elimination step Exists v [F'] stays, so the projection on the free
// variables does; the clauses of v are kept to give v a value in extend.
bool Projection::try_eliminate(int v) {
  ElimRule rule;
  rule.max_pairs = kMaxResolvents;
  rule.count_distinct = true;
  std::vector<int> gone;
  DNF resolvents;
  if (!db_.elimination(v, rule, gone, resolvents)) return false;
  Elimination e{v, DNF()};
  for (int i : gone) {
    e.clauses.push_back(db_[i]);
    kill(i);
  }
  elims_.push_back(std::move(e));
  gone_[v] = 1;
  for (CLAUSE &r : resolvents) add_clause(std::move(r));
  return true;
}

}  // namespace pqe_core
