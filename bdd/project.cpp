#include "bdd/project.h"

namespace pqe_core {

int64_t literal_count(const DNF &clauses) {
  int64_t n = 0;
  for (const CUBE &C : clauses) n += static_cast<int64_t>(C.size());
  return n;
}

// B and C are taken apart: eliminating first what no target holds, to
// share it, can build a relation far wider than either (an unrolled
// transition relation between its first and last state).
bdd project(const PqeProblem &p, const VarMap &map, const std::vector<char> &free, bool with_targets,
            const StepCheck &check) {
  std::vector<char> is_target(p.F.size(), 0);
  if (!with_targets)
    for (int t : p.targets) is_target[t] = 1;
  std::vector<bdd> parts;
  for (size_t i = 0; i < p.F.size(); ++i)
    if (!is_target[i]) parts.push_back(clause_diagram(p.F[i], map));
  std::vector<char> quantified(map.size(), 0);
  for (int k = 0; k < map.size(); ++k) quantified[k] = !free[map.problem[k]];
  eliminate(parts, quantified, map, check);
  return conjoin(parts, check);
}

bdd conjunction(const DNF &H, const VarMap &map, const StepCheck &check) {
  bdd h = bddtrue;
  for (const CUBE &C : H) {
    h &= clause_diagram(C, map);
    check();
  }
  return h;
}

}  // namespace pqe_core
