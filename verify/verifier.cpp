#include "verify/verifier.h"

#include <algorithm>
#include <cstdlib>

#include "sat_program/sat_adapter.h"

namespace {

// Sorts the list and drops repeats.
void sort_unique(std::vector<int> &v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The literals as DIMACS text without the closing 0, "1 -2".
std::string lits_text(const CUBE &C) {
  std::string s;
  for (int lit : C) s += (s.empty() ? "" : " ") + std::to_string(lit);
  return s;
}

Verdict wrong(const std::string &why) { return Verdict{Outcome::WRONG, why}; }
Verdict passed() { return Verdict{Outcome::VERIFIED, ""}; }

std::string clause_name(size_t i, const CUBE &C) {
  return "clause " + std::to_string(i + 1) + " of the result (" + lits_text(C) + " 0)";
}

std::string assignment_text(const CUBE &y) { return "[" + lits_text(y) + "]"; }

}  // namespace

bool validate_problem(PqeProblem &p, std::string &error) {
  for (int v : p.free_vars)
    if (v < 1 || v > p.num_vars) {
      error = "free variable " + std::to_string(v) + " is out of range: the formula has variables 1 to " +
              std::to_string(p.num_vars);
      return false;
    }
  for (int t : p.targets)
    if (t < 0 || static_cast<size_t>(t) >= p.F.size()) {
      error = "target clause index " + std::to_string(t) + " is out of range: the formula has " +
              std::to_string(p.F.size()) + " clauses (indices from 0)";
      return false;
    }
  sort_unique(p.free_vars);
  sort_unique(p.targets);
  return true;
}

Verifier::Verifier(const PqeProblem &p, const DNF &H)
    : p_(p),
      H_(H),
      free_(p.num_vars + 1, 0),
      f_slvr_(init_sat_solver(p.num_vars)),
      cand_slvr_(init_sat_solver(p.num_vars)),
      aux_(p.F.size(), 0) {
  for (int v : p.free_vars) free_[v] = 1;
  accept_new_clauses(f_slvr_.get(), p.F);
  std::vector<char> is_target(p.F.size(), 0);
  for (int t : p.targets) is_target[t] = 1;
  for (size_t i = 0; i < p.F.size(); i++)
    if (!is_target[i]) accept_new_clause(cand_slvr_.get(), p.F[i]);
}

Verifier::~Verifier() = default;

void Verifier::interrupt() {
  stopped_ = 1;
  f_slvr_->interrupt();
  cand_slvr_->interrupt();
}

Verdict Verifier::run(const ReportLine &report) {
  auto say = [&](const std::string &line) {
    if (report) report(line);
  };
  Verdict v = check_free_only();
  if (v.outcome != Outcome::VERIFIED) return v;
  say("result over free variables only: yes");
  v = check_implied();
  if (v.outcome != Outcome::VERIFIED) return v;
  say("F implies each result clause: yes (" + std::to_string(H_.size()) + " clauses)");
  v = check_strong_enough();
  if (v.outcome != Outcome::VERIFIED) return v;
  say("result and F without the targets imply F: yes (" + std::to_string(candidates_) +
      " candidate assignments refuted)");
  return v;
}

Verdict Verifier::unknown(const char *stage) const {
  return Verdict{Outcome::UNKNOWN, std::string("stopped while checking ") + stage};
}

bool Verifier::is_free(int lit) const {
  const int v = std::abs(lit);
  return v <= p_.num_vars && free_[v];
}

CUBE Verifier::free_assignment(Minisat::Solver *Slvr) const {
  CUBE y;
  for (int v : p_.free_vars) y.push_back(model_true(Slvr, v) ? v : -v);
  return y;
}

Verdict Verifier::check_free_only() {
  for (size_t i = 0; i < H_.size(); i++)
    for (int lit : H_[i]) {
      if (is_free(lit)) continue;
      const int v = std::abs(lit);
      return wrong(clause_name(i, H_[i]) + " holds variable " + std::to_string(v) +
                   (v > p_.num_vars ? ", which F does not have" : ", which is quantified"));
    }
  return passed();
}

// F implies h exactly when F and the negation of h are unsatisfiable.
Verdict Verifier::check_implied() {
  for (size_t i = 0; i < H_.size(); i++) {
    MlitVec assumps;
    add_negated_assumps(assumps, H_[i]);
    const bool sat = solve_with_assumps(f_slvr_.get(), assumps);
    if (stopped_) return unknown("that F implies the result");
    if (!sat) continue;
    const std::string where = "F is satisfiable under the free assignment " +
                              assignment_text(free_assignment(f_slvr_.get()));
    if (H_[i].empty()) return wrong("the result holds the empty clause, but " + where);
    return wrong(clause_name(i, H_[i]) + " is not implied by F: " + where);
  }
  return passed();
}

// Looks for free values y under which H and F \ G hold and F does not. Each
// candidate y whose extension to F succeeds with X values x* rules out, at
// once, every y' for which F(x*, y') holds.
Verdict Verifier::check_strong_enough() {
  // H joins only now: the first stage has made sure it fits the solver.
  accept_new_clauses(cand_slvr_.get(), H_);
  for (;;) {
    const bool more = solve_with_assumps(cand_slvr_.get(), MlitVec());
    if (stopped_) return unknown("that the result is strong enough");
    if (!more) return passed();
    const CUBE y = free_assignment(cand_slvr_.get());
    MlitVec assumps;
    add_assumps(assumps, y);
    const bool extends = solve_with_assumps(f_slvr_.get(), assumps);
    if (stopped_) return unknown("that the result is strong enough");
    if (!extends)
      return wrong("the result is too weak: under the free assignment " + assignment_text(y) +
                   " the result and F without the targets are satisfiable, but F is not");
    candidates_++;
    exclude_extensions();
  }
}

// With x* the X part of the model of F just found, F(x*, Y) is the
// conjunction of the clauses x* leaves unsatisfied, restricted to Y. The
// exclusion clause says that one of them is false.
void Verifier::exclude_extensions() {
  CLAUSE exclusion;
  for (size_t i = 0; i < p_.F.size(); i++) {
    bool sat_by_x = false;
    for (int lit : p_.F[i])
      if (!is_free(lit) && model_true(f_slvr_.get(), std::abs(lit)) == (lit > 0)) {
        sat_by_x = true;
        break;
      }
    if (!sat_by_x) exclusion.push_back(aux_of_clause(i));
  }
  accept_new_clause(cand_slvr_.get(), exclusion);
}

// A clause's restriction to Y never changes, so one variable per clause of
// F serves every exclusion clause: a implies each Y literal of it is false.
int Verifier::aux_of_clause(size_t i) {
  if (aux_[i] != 0) return aux_[i];
  cand_slvr_->newVar();
  const int a = cand_slvr_->nVars();
  for (int lit : p_.F[i])
    if (is_free(lit)) accept_new_clause(cand_slvr_.get(), CLAUSE{-a, -lit});
  aux_[i] = a;
  return a;
}
