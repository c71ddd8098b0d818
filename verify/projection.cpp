#include "verify/projection.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace {

// Above this many resolvents a variable stays: trying it costs more than it
// saves.
const size_t kMaxResolvents = 2500;

bool satisfied(const CLAUSE &C, const std::vector<char> &values) {
  for (int lit : C)
    if (values[std::abs(lit)] == (lit > 0)) return true;
  return false;
}

bool by_variable(int a, int b) { return std::abs(a) < std::abs(b) || (std::abs(a) == std::abs(b) && a < b); }

// Sorts C by variable and drops repeated literals; false for a tautology.
bool normalize(CLAUSE &C) {
  std::sort(C.begin(), C.end(), by_variable);
  C.erase(std::unique(C.begin(), C.end()), C.end());
  for (size_t i = 1; i < C.size(); i++)
    if (C[i] == -C[i - 1]) return false;
  return true;
}

}  // namespace

Projection::Projection(const DNF &F, const std::vector<char> &free)
    : free_(free), occ_(2 * free.size()), gone_(free.size(), 0), queued_(free.size(), 0) {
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
  for (size_t i = 0; i < clauses_.size(); i++)
    if (alive_[i]) reduced_.push_back(clauses_[i]);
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
  if (!normalize(C)) return;
  if (C.empty()) empty_clause_ = true;
  const int i = static_cast<int>(clauses_.size());
  for (int lit : C) {
    occ(lit).push_back(i);
    touch(std::abs(lit));
  }
  if (C.size() == 1) units_.push_back(i);
  clauses_.push_back(std::move(C));
  alive_.push_back(1);
}

void Projection::kill(int i) {
  alive_[i] = 0;
  for (int lit : clauses_[i]) touch(std::abs(lit));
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
    if (alive_[i]) assign_unit(clauses_[i][0]);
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
  for (int i : live_occurrences(lit)) {
    if (free_[v] && !kept && clauses_[i].size() == 1) {
      kept = true;
      continue;
    }
    kill(i);
  }
  for (int i : live_occurrences(-lit)) {
    CLAUSE shorter;
    for (int l : clauses_[i])
      if (l != -lit) shorter.push_back(l);
    kill(i);
    add_clause(shorter);
  }
}

// Replaces the clauses of v by their resolvents on v when there are no more
// of these than of those (a pure literal has none).
bool Projection::try_eliminate(int v) {
  const std::vector<int> P = live_occurrences(v), N = live_occurrences(-v);
  if (P.empty() && N.empty()) return false;
  if (P.size() * N.size() > kMaxResolvents) return false;
  // Repeats among the resolvents are rare: far more than allowed means no.
  const size_t allowed = P.size() + N.size();
  DNF resolvents;
  for (int p : P)
    for (int n : N) {
      CLAUSE r;
      if (resolve(clauses_[p], clauses_[n], v, r)) resolvents.push_back(std::move(r));
      if (resolvents.size() > 4 * allowed) return false;
    }
  std::sort(resolvents.begin(), resolvents.end());
  resolvents.erase(std::unique(resolvents.begin(), resolvents.end()), resolvents.end());
  if (resolvents.size() > allowed) return false;
  Elimination e{v, DNF()};
  for (const std::vector<int> *side : {&P, &N})
    for (int i : *side) {
      e.clauses.push_back(clauses_[i]);
      kill(i);
    }
  elims_.push_back(std::move(e));
  gone_[v] = 1;
  for (CLAUSE &r : resolvents) add_clause(std::move(r));
  return true;
}

// The live clauses holding lit; drops the dead ones from its list.
std::vector<int> Projection::live_occurrences(int lit) {
  std::vector<int> &list = occ(lit);
  list.erase(std::remove_if(list.begin(), list.end(), [&](int i) { return !alive_[i]; }), list.end());
  return list;
}

// The resolvent of P (holding v) and N (holding -v), sorted; false for a
// tautology.
bool Projection::resolve(const CLAUSE &P, const CLAUSE &N, int v, CLAUSE &out) const {
  out.clear();
  for (int lit : P)
    if (lit != v) out.push_back(lit);
  for (int lit : N)
    if (lit != -v) out.push_back(lit);
  return normalize(out);
}
