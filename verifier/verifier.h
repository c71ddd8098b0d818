// Decides whether a result H(Y) solves a partial quantifier elimination
// problem: F(X,Y) with free variables Y and target clauses G. H is correct
// when every clause of H is over Y, every clause of H is implied by
// Exists X [F], and H and Exists X [F \ G] together imply Exists X [F].
// Every question goes to the SAT solver, so the problem size is not bounded
// by truth tables; the answer can take long, hence interrupt().
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formula/problem.h"
#include "formula/types.h"
#include "verifier/projection.h"
#include "verifier/wording.h"

namespace Minisat {
class Solver;
}

namespace pqe_core {

enum class Outcome { VERIFIED, WRONG, UNKNOWN };

struct Verdict {
  Outcome outcome = Outcome::UNKNOWN;
  std::string reason;  // why the result is wrong or the answer unknown
};

// One line of the report per finished stage.
typedef std::function<void(const std::string &)> ReportLine;

class Verifier {
 public:
  // p must have passed validate_problem; p and H must outlive the verifier.
  // names: per variable of p and H, the number messages give it (for a
  // problem renumbered by its caller); empty: its own.
  Verifier(const PqeProblem &p, const DNF &H, std::vector<int> names = {});
  ~Verifier();
  Verifier(const Verifier &) = delete;
  Verifier &operator=(const Verifier &) = delete;

  // Runs the stages in order and stops at the first that fails; call once.
  Verdict run(const ReportLine &report = {});

  // Makes run() end soon with UNKNOWN; safe in a signal handler and from
  // another thread.
  void interrupt();

  // Candidate free assignments that run() has refuted so far.
  int64_t num_candidates() const { return candidates_; }

 private:
  Verdict check_free_only();
  Verdict check_implied();
  Verdict check_strong_enough();
  Verdict unknown(const char *stage) const;
  bool is_free(int lit) const;
  CUBE free_assignment(Minisat::Solver *Slvr) const;
  void steer_to_candidate();
  void read_models();
  void exclude_extensions();
  void exclude_repairs();
  int aux_of(const CUBE &lits);

  const PqeProblem &p_;
  const DNF &H_;
  const Wording wording_;
  std::vector<char> free_;
  const Projection projection_;
  // F' of projection_ (same projection on Y as F): asked whether F implies a clause and whether a candidate
  // extends to a model of F.
  std::unique_ptr<Minisat::Solver> f_slvr_;
  // H and F \ G over Y and a copy of X, growing exclusion clauses: its
  // models are the candidates that remain.
  std::unique_ptr<Minisat::Solver> cand_slvr_;
  std::vector<char> is_target_;
  // Per restricted clause of F, the variable of cand_slvr_ that implies it
  // is false.
  std::map<CUBE, int> aux_;
  // The last candidate's X values (x1) and those of the model of F that
  // extends its free values (x2), indexed by variable.
  std::vector<char> x1_, x2_;
  int64_t candidates_ = 0;
  // Lock-free, so that a signal handler may set it too.
  std::atomic<bool> stopped_{false};
};

}  // namespace pqe_core
