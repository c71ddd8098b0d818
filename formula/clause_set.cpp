/*
 * Clauses are kept in an append-only list, with an occurrence list per literal that grows in add
 * and sheds removed clauses only when live_occs is asked for it. Subsumption, blocking and
 * resolution share one stamp table: raising the counter makes earlier marks stale, so nothing is
 * cleared, but one marking must be finished before another starts. Elimination feeds pairs from
 * two occurrence lists to resolvent and gives up once a bound is passed.
 */
#include "formula/clause_set.h"

#include <algorithm>

namespace pqe_core {

namespace {

bool by_variable(int a, int b) { return std::abs(a) < std::abs(b) || (std::abs(a) == std::abs(b) && a < b); }

}  // namespace

bool normalize_clause(CLAUSE &C) {
  std::sort(C.begin(), C.end(), by_variable);
  C.erase(std::unique(C.begin(), C.end()), C.end());
  // After sorting and removing repeats, -v can only sit directly before v: {3, -1, 3, 1} becomes
  // {-1, 1, 3} and is rejected at i = 1.
  for (size_t i = 1; i < C.size(); i++)
    if (C[i] == -C[i - 1]) return false;
  return true;
}

ClauseSet::ClauseSet(int num_vars) : occs_(2 * (num_vars + 1)), stamp_(2 * (num_vars + 1), 0) {}

int ClauseSet::add(CLAUSE C) {
  const int i = size();
  for (int lit : C) occs_[lit_code(lit)].push_back(i);
  clauses_.push_back(std::move(C));
  alive_.push_back(1);
  return i;
}

void ClauseSet::drop_literal(int i, int lit) {
  CLAUSE &C = clauses_[i];
  // lit must be in the clause, since erasing the end iterator is undefined.
  C.erase(std::find(C.begin(), C.end(), lit));
}

const std::vector<int> &ClauseSet::live_occs(int lit) {
  std::vector<int> &list = occs_[lit_code(lit)];
  list.erase(std::remove_if(list.begin(), list.end(), [&](int i) { return !live(i); }), list.end());
  return list;
}

bool ClauseSet::subsumes(const CLAUSE &small, const CLAUSE &big) {
  if (small.size() > big.size()) return false;
  next_stamp();
  for (int lit : big) mark(lit);
  for (int lit : small)
    if (!marked(lit)) return false;
  return true;
}

bool ClauseSet::blocked_on(const CLAUSE &d, int lit) {
  next_stamp();
  for (int l : d) mark(l);
  for (int e : live_occs(-lit)) {
    bool tautology = false;
    for (int k : clauses_[e])
      if (k != -lit && marked(-k)) {
        tautology = true;
        break;
      }
    if (!tautology) return false;
  }
  return true;
}

bool ClauseSet::resolvent(int p, int n, int v, CLAUSE &out) {
  next_stamp();
  out.clear();
  for (int lit : clauses_[p])
    if (lit != v) {
      mark(lit);
      out.push_back(lit);
    }
  for (int lit : clauses_[n]) {
    if (lit == -v || marked(lit)) continue;
    if (marked(-lit)) return false;
    out.push_back(lit);
  }
  // One order for all resolvents lets elimination find repeats by plain comparison.
  std::sort(out.begin(), out.end(), by_variable);
  return true;
}

bool ClauseSet::elimination(int v, const ElimRule &rule, std::vector<int> &clauses_of_v, DNF &resolvents) {
  if (rule.may_eliminate && !rule.may_eliminate(v)) return false;
  const std::vector<int> P = live_occs(v), N = live_occs(-v);
  if (P.empty() && N.empty()) return false;
  if (P.size() + N.size() > rule.max_occs || P.size() * N.size() > rule.max_pairs) return false;
  // With 3 and 2 clauses, allowed is 5, and building is 20 when distinct resolvents are counted.
  const size_t allowed = P.size() + N.size();
  // Repeats among the resolvents are rare: far more than allowed means no.
  const size_t building = rule.count_distinct ? 4 * allowed : allowed;
  resolvents.clear();
  CLAUSE r;
  for (int p : P)
    for (int n : N) {
      if (!resolvent(p, n, v, r)) continue;
      if (r.size() > rule.max_resolvent_len) return false;
      resolvents.push_back(r);
      if (resolvents.size() > building) return false;
    }
  if (rule.count_distinct) {
    std::sort(resolvents.begin(), resolvents.end());
    resolvents.erase(std::unique(resolvents.begin(), resolvents.end()), resolvents.end());
    if (resolvents.size() > allowed) return false;
  }
  clauses_of_v = P;
  clauses_of_v.insert(clauses_of_v.end(), N.begin(), N.end());
  return true;
}

}  // namespace pqe_core
