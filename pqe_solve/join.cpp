#include "pqe_solve/join.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>

#include "sat/cadical_adapter.h"

using pqe_core::CLAUSE;
using pqe_core::CUBE;
using pqe_core::CadicalSolver;
using pqe_core::DNF;
using pqe_core::PqeProblem;

// Why the join is a result. Let the cubes c_1..c_n be the leaves of a tree
// that branches on one free variable per node: every assignment y of Y
// satisfies exactly one cube. Let each H_i be a result of F & c_i, and
//   H = AND_i (-c_i | H_i).
// (a) H is over Y: so are the cubes and each H_i.
// (b) Exists X [F] implies H: take y with Exists X [F](y) and the one c_i
//     with c_i(y); then Exists X [F & c_i](y) holds (split.cpp), which
//     implies H_i(y); every other conjunct holds by -c_j(y).
// (c) H & Exists X [F \ G] == Exists X [F]: at y, only conjunct i is not
//     true by -c_j(y), so the left side is H_i(y) & Exists X [F \ G](y)
//     == H_i(y) & Exists X [(F & c_i) \ G](y) == Exists X [F & c_i](y)
//     == Exists X [F](y), the middle step since H_i is a result of F & c_i.
// For an unfinished H_i, (b) alone holds: each clause is implied.
//
// The merge below writes the same H in fewer clauses: at a node with cube
// c branching on v, the children's sets A (under c & v) and B (under
// c & -v) stand for (-v | A) & (v | B) under c. A clause C in both is
// (-v | C) & (v | C) == C, kept once without v; the others get -v or v.
// At a leaf, under c a clause with a literal of c is true and is dropped,
// and a literal whose negation is in c is false and is dropped from its
// clause: both keep (-c | H_c) as it is.

namespace {

typedef std::set<CUBE> ClauseSet;  // each clause sorted

CUBE sorted(CUBE C) {
  std::sort(C.begin(), C.end());
  return C;
}

ClauseSet under_cube(const SolvedCube &leaf) {
  ClauseSet out;
  for (const CUBE &C : leaf.H) {
    CUBE kept;
    bool satisfied = false;
    for (int lit : C) {
      if (std::find(leaf.lits.begin(), leaf.lits.end(), lit) != leaf.lits.end()) satisfied = true;
      if (std::find(leaf.lits.begin(), leaf.lits.end(), -lit) == leaf.lits.end()) kept.push_back(lit);
    }
    if (!satisfied) out.insert(sorted(kept));
  }
  return out;
}

class Joiner {
 public:
  explicit Joiner(const std::vector<SolvedCube> &cubes) : cubes_(cubes) {}

  bool run(DNF &H, std::string &why) {
    if (cubes_.empty()) return fail("no cubes", why);
    std::vector<size_t> all(cubes_.size());
    for (size_t i = 0; i < all.size(); i++) all[i] = i;
    ClauseSet out;
    if (!merge(all, 0, out)) return fail(why_, why);
    H.assign(out.begin(), out.end());
    return true;
  }

 private:
  static bool fail(const std::string &what, std::string &why) {
    why = what;
    return false;
  }

  // The clauses under the common cube of the leaves `at` (their first
  // `depth` literals).
  bool merge(const std::vector<size_t> &at, size_t depth, ClauseSet &out) {
    const SolvedCube &first = cubes_[at[0]];
    if (at.size() == 1 && first.lits.size() == depth) {
      out = under_cube(first);
      return true;
    }
    std::vector<size_t> pos, neg;
    for (size_t i : at) {
      const CUBE &lits = cubes_[i].lits;
      if (lits.size() <= depth || first.lits.size() <= depth)
        return bad("cube " + std::to_string(i) + " overlaps another");
      if (std::abs(lits[depth]) != std::abs(first.lits[depth]))
        return bad("cubes " + std::to_string(at[0]) + " and " + std::to_string(i) + " branch on different variables");
      for (size_t d = 0; d < depth; d++)
        if (std::abs(lits[d]) == std::abs(lits[depth])) return bad("cube " + std::to_string(i) + " holds a variable twice");
      (lits[depth] > 0 ? pos : neg).push_back(i);
    }
    if (pos.empty() || neg.empty())
      return bad("the cubes leave out " + std::string(pos.empty() ? "" : "-") +
                 std::to_string(std::abs(first.lits[depth])) + " after " + std::to_string(depth) + " literals of cube " +
                 std::to_string(at[0]));
    ClauseSet A, B;
    if (!merge(pos, depth + 1, A) || !merge(neg, depth + 1, B)) return false;
    const int v = std::abs(first.lits[depth]);
    for (const CUBE &C : A) out.insert(B.count(C) ? C : sorted(with(C, -v)));
    for (const CUBE &C : B)
      if (!A.count(C)) out.insert(sorted(with(C, v)));
    return true;
  }

  static CUBE with(CUBE C, int lit) {
    C.push_back(lit);
    return C;
  }

  bool bad(const std::string &what) {
    why_ = what;
    return false;
  }

  const std::vector<SolvedCube> &cubes_;
  std::string why_;
};

}  // namespace

bool join_cubes(const std::vector<SolvedCube> &cubes, DNF &H, std::string &why) { return Joiner(cubes).run(H, why); }

// A clause C of H goes when (F \ G) & (H \ {C}) & -C is unsatisfiable:
// then (H \ {C}) & Exists X [F \ G] implies C, so H \ {C} & Exists X [F \ G]
// == H & Exists X [F \ G], and H \ {C} is still implied by Exists X [F].
// Each clause C_i sits in the solver behind a selector s_i, as (-s_i | C_i);
// assuming s_j for the clauses still in H switches them on. Longer clauses
// are tried first: they are the likelier to be implied by the rest.
int64_t drop_implied(DNF &H, const PqeProblem &p, const DropBudget &b) {
  CadicalSolver solver;
  const int first_selector = p.num_vars + 1;
  solver.reserve(p.num_vars + static_cast<int>(H.size()));
  std::vector<char> target(p.F.size(), 0);
  for (int t : p.targets) target[t] = 1;
  for (size_t i = 0; i < p.F.size(); i++)
    if (!target[i]) solver.add_clause(p.F[i]);
  for (int v : p.free_vars) solver.freeze(v);
  for (size_t i = 0; i < H.size(); i++) {
    const int s = first_selector + static_cast<int>(i);
    solver.freeze(s);
    CLAUSE C = H[i];
    C.push_back(-s);
    solver.add_clause(C);
  }
  std::vector<size_t> order(H.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t c) { return H[a].size() > H[c].size(); });
  std::vector<char> gone(H.size(), 0);
  typedef std::chrono::steady_clock Clock;
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(b.seconds));
  int64_t removed = 0;
  for (size_t i : order) {
    if (Clock::now() >= end || (b.terminate && b.terminate())) break;
    CUBE assumps;
    for (size_t j = 0; j < H.size(); j++)
      if (j != i && !gone[j]) assumps.push_back(first_selector + static_cast<int>(j));
    for (int lit : H[i]) assumps.push_back(-lit);
    if (solver.solve_limited(assumps, b.per_clause) != 0) continue;
    gone[i] = 1;
    removed++;
    solver.add_clause({-(first_selector + static_cast<int>(i))});
  }
  DNF kept;
  for (size_t i = 0; i < H.size(); i++)
    if (!gone[i]) kept.push_back(std::move(H[i]));
  H.swap(kept);
  return removed;
}
