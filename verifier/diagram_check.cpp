#include "verifier/diagram_check.h"

#include <cstdlib>

#include "bdd/project.h"
#include "verifier/wording.h"

namespace {

struct Undecided {
  std::string why;
};

// A free assignment in f (not false), every free variable given.
CUBE witness(const bdd &f, const PqeProblem &p) {
  bdd set = bddtrue;
  for (int v : p.free_vars) set &= bdd_ithvar(v - 1);
  bdd point = bdd_satoneset(f, set, bddfalse);
  CUBE y;
  for (int v : p.free_vars) y.push_back(bdd_restrict(point, bdd_ithvar(v - 1)) == bddfalse ? -v : v);
  return y;
}

// B => H, clause by clause: the first clause h with B & !h satisfiable.
Verdict check_implied(const bdd &B, const PqeProblem &p, const DNF &H, const Wording &w, const StepCheck &check) {
  for (size_t i = 0; i < H.size(); ++i) {
    const bdd bad = B & !clause_diagram(H[i]);
    check();
    if (bad != bddfalse) return Verdict{Outcome::WRONG, w.not_implied(i, H[i], witness(bad, p))};
  }
  return Verdict{Outcome::VERIFIED, ""};
}

// The stages of the SAT checks, in their order, with their lines; the
// first (free variables only) has passed already.
Verdict decide(const PqeProblem &p, const DNF &H, const Wording &w, const StepCheck &check, const ReportLine &say) {
  const std::vector<char> free = free_mask(p);
  const bdd B = project(p, free, true, check);
  const Verdict implied = check_implied(B, p, H, w, check);
  if (implied.outcome != Outcome::VERIFIED) return implied;
  say(Wording::passed_implied(H.size()));
  const bdd C = p.targets.empty() ? B : project(p, free, false, check);
  const bdd bad = conjunction(H, check) & C & !B;
  if (bad != bddfalse) return Verdict{Outcome::WRONG, w.too_weak(witness(bad, p))};
  say(Wording::passed_strong("decision diagrams: B " + std::to_string(bdd_nodecount(B)) + " nodes, C " +
                             std::to_string(bdd_nodecount(C)) + " nodes"));
  return Verdict{Outcome::VERIFIED, ""};
}

bool over_free_only(const PqeProblem &p, const DNF &H) {
  const std::vector<char> free = free_mask(p);
  for (const CUBE &C : H)
    for (int lit : C)
      if (std::abs(lit) > p.num_vars || !free[std::abs(lit)]) return false;
  return true;
}

}  // namespace

DiagramAnswer check_by_diagrams(const PqeProblem &p, const DNF &H, const std::vector<int> &names,
                                const DiagramCheckLimits &limits, const std::atomic<bool> &stop,
                                const ReportLine &report) {
  DiagramAnswer out;
  // Passed only once decided: else the SAT checks say them.
  std::vector<std::string> lines;
  const ReportLine say = [&](const std::string &line) { lines.push_back(line); };
  // The SAT checks word that failure; the diagrams have no variable for it.
  if (!over_free_only(p, H)) {
    out.why = "the result holds a variable that is not free";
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
    // Sifting is one long step that polls nothing: the checks must stop
    // when asked, so the placed order stays.
    dl.reorder = false;
    DiagramSession session(p.num_vars, dl);
    session.set_interrupt(&interrupt);
    place_order(p, session);
    say(Wording::passed_free_only());
    out.verdict = decide(p, H, Wording(names), check, say);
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
