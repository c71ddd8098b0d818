#include "bdd/project.h"

#include "bdd/order.h"

void place_order(const PqeProblem &p, DiagramSession &session) {
  const std::vector<int> order = place_variables(p.F, p.num_vars);
  std::vector<int> levels(order.size());
  for (size_t k = 0; k < order.size(); ++k) levels[k] = order[k] - 1;
  session.set_order(levels.data());
}

// B and C are taken apart: eliminating first what no target holds, to
// share it, can build a relation far wider than either (an unrolled
// transition relation between its first and last state).
bdd project(const PqeProblem &p, const std::vector<char> &free, bool with_targets, const StepCheck &check) {
  std::vector<char> is_target(p.F.size(), 0);
  if (!with_targets)
    for (int t : p.targets) is_target[t] = 1;
  std::vector<bdd> parts;
  for (size_t i = 0; i < p.F.size(); ++i)
    if (!is_target[i]) parts.push_back(clause_diagram(p.F[i]));
  std::vector<char> quantified(free.size(), 0);
  for (size_t v = 1; v < free.size(); ++v) quantified[v] = !free[v];
  eliminate(parts, quantified, check);
  return conjoin(parts, check);
}

bdd conjunction(const DNF &H, const StepCheck &check) {
  bdd h = bddtrue;
  for (const CUBE &C : H) {
    h &= clause_diagram(C);
    check();
  }
  return h;
}
