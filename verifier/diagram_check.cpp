#include "verifier/diagram_check.h"

#include <cstdlib>

#include "bdd/order.h"

#include "bdd/project.h"
#include "bdd/session.h"
#include "verifier/wording.h"

namespace pqe_core {

namespace {

struct Undecided {
  std::string why;
};

// A free assignment in f (not false), every free variable given; those
// without a diagram variable (f cannot depend on them) false.
CUBE witness(const bdd &f, const PqeProblem &p, const VarMap &map) {
  bdd set = bddtrue;
  for (int v : p.free_vars)
    if (map.diagram[v] >= 0) set &= bdd_ithvar(map.diagram[v]);
  bdd point = bdd_satoneset(f, set, bddfalse);
  CUBE y;
  for (int v : p.free_vars) {
    const bool value = map.diagram[v] >= 0 && bdd_restrict(point, bdd_ithvar(map.diagram[v])) != bddfalse;
    y.push_back(value ? v : -v);
  }
  return y;
}

// B => H, clause by clause: the first clause h with B & !h satisfiable.
Verdict check_implied(const bdd &B, const PqeProblem &p, const DNF &H, const VarMap &map, const Wording &w,
                      const StepCheck &check) {
  for (size_t i = 0; i < H.size(); ++i) {
    const bdd bad = B & !clause_diagram(H[i], map);
    check();
    if (bad != bddfalse) return Verdict{Outcome::WRONG, w.not_implied(i, H[i], witness(bad, p, map))};
  }
  return Verdict{Outcome::VERIFIED, ""};
}

// The stages of the SAT checks, in their order, with their lines; the
// first (free variables only) has passed already.
Verdict decide(const PqeProblem &p, const DNF &H, const VarMap &map, const Wording &w, const StepCheck &check,
               const ReportLine &say) {
  const std::vector<char> free = free_mask(p);
  const bdd B = project(p, map, free, true, check);
  const Verdict implied = check_implied(B, p, H, map, w, check);
  if (implied.outcome != Outcome::VERIFIED) return implied;
  say(Wording::passed_implied(H.size()));
  const bdd C = p.targets.empty() ? B : project(p, map, free, false, check);
  const bdd bad = conjunction(H, map, check) & C & !B;
  if (bad != bddfalse) return Verdict{Outcome::WRONG, w.too_weak(witness(bad, p, map))};
  say(Wording::passed_strong("decision diagrams: B " + std::to_string(bdd_nodecount(B)) + " nodes, C " +
                             std::to_string(bdd_nodecount(C)) + " nodes"));
  return Verdict{Outcome::VERIFIED, ""};
}

// The variables of F placed, then those of H that F lacks.
VarMap variables_of(const PqeProblem &p, const DNF &H) {
  VarMap map = place_variables(p.F, p.num_vars);
  for (const CUBE &C : H)
    for (int lit : C) map.add(std::abs(lit));
  return map;
}

}  // namespace

DiagramAnswer check_by_diagrams(const PqeProblem &p, const DNF &H, const std::vector<int> &names,
                                const DiagramCheckLimits &limits, const std::atomic<bool> &stop,
                                const ReportLine &report) {
  DiagramAnswer out;
  // Passed only once decided: else the SAT checks say them.
  std::vector<std::string> lines;
  const ReportLine say = [&](const std::string &line) { lines.push_back(line); };
  const Wording wording(names);
  const std::string not_free = wording.first_not_free(H, free_mask(p), p.num_vars);
  if (!not_free.empty()) {
    out.decided = true;
    out.verdict = Verdict{Outcome::WRONG, not_free};
    return out;
  }
  const StepCheck check = [&] {
    if (stop) throw Undecided{"stopped"};
  };
  // Within long operations too.
  const std::function<bool()> interrupt = [&] { return stop.load(); };
  try {
    DiagramLimits dl;
    dl.max_nodes = limits.max_nodes;
    // A check let go earlier in the process may still hold the package for
    // a moment.
    dl.keep_waiting = [&] { return !stop.load(); };
    const VarMap map = variables_of(p, H);
    DiagramSession session(map.size(), dl, literal_count(p.F) + literal_count(H));
    session.set_interrupt(&interrupt);
    say(Wording::passed_free_only());
    out.verdict = decide(p, H, map, wording, check, say);
    out.decided = true;
    for (const std::string &line : lines)
      if (report) report(line);
  } catch (const Undecided &u) {
    out.why = u.why;
  } catch (const DiagramGaveUp &e) {
    out.why = e.what();
  }
  return out;
}

}  // namespace pqe_core
