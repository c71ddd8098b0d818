#include "verifier/verifier.h"

#include <cstdlib>

#include "sat/minisat_adapter.h"

namespace pqe_core {

namespace {

Verdict wrong(const std::string &why) { return Verdict{Outcome::WRONG, why}; }
Verdict passed() { return Verdict{Outcome::VERIFIED, ""}; }

}  // namespace

Verifier::Verifier(const PqeProblem &p, const DNF &H, std::vector<int> names)
    : p_(p),
      H_(H),
      wording_(std::move(names)),
      free_(free_mask(p)),
      projection_(p.F, free_),
      f_slvr_(init_sat_solver(p.num_vars)),
      cand_slvr_(init_sat_solver(p.num_vars)),
      is_target_(p.F.size(), 0),
      x1_(p.num_vars + 1, 0),
      x2_(p.num_vars + 1, 0) {
  accept_new_clauses(f_slvr_.get(), projection_.clauses());
  for (int t : p.targets) is_target_[t] = 1;
  for (size_t i = 0; i < p.F.size(); i++)
    if (!is_target_[i]) accept_new_clause(cand_slvr_.get(), p.F[i]);
}

Verifier::~Verifier() = default;

void Verifier::interrupt() {
  stopped_ = true;
  f_slvr_->interrupt();
  cand_slvr_->interrupt();
}

Verdict Verifier::run(const ReportLine &report) {
  auto say = [&](const std::string &line) {
    if (report) report(line);
  };
  say("F simplified for the checks: " + std::to_string(projection_.eliminated()) +
      " quantified variables eliminated, " + std::to_string(projection_.clauses().size()) +
      " clauses left");
  Verdict v = check_free_only();
  if (v.outcome != Outcome::VERIFIED) return v;
  say(Wording::passed_free_only());
  v = check_implied();
  if (v.outcome != Outcome::VERIFIED) return v;
  say(Wording::passed_implied(H_.size()));
  v = check_strong_enough();
  if (v.outcome != Outcome::VERIFIED) return v;
  say(Wording::passed_strong(std::to_string(candidates_) + " candidate assignments refuted"));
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
  const std::string why = wording_.first_not_free(H_, free_, p_.num_vars);
  return why.empty() ? passed() : wrong(why);
}

// F implies h exactly when F and the negation of h are unsatisfiable.
Verdict Verifier::check_implied() {
  for (size_t i = 0; i < H_.size(); i++) {
    MlitVec assumps;
    add_negated_assumps(assumps, H_[i]);
    const bool sat = solve_with_assumps(f_slvr_.get(), assumps);
    if (stopped_) return unknown("that F implies the result");
    if (!sat) continue;
    return wrong(wording_.not_implied(i, H_[i], free_assignment(f_slvr_.get())));
  }
  return passed();
}

// Looks for free values y under which H and F \ G hold and F does not. The
// candidates are models (y, x1) of H and F \ G; each one whose y extends to
// a model x2 of F is refuted with two exclusion clauses, each covering many
// candidates at once.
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
    steer_to_candidate();
    const bool extends = solve_with_assumps(f_slvr_.get(), assumps);
    if (stopped_) return unknown("that the result is strong enough");
    if (!extends)
      return wrong(wording_.too_weak(y));
    candidates_++;
    read_models();
    exclude_extensions();
    exclude_repairs();
  }
}

// Makes the search for x2 prefer x1's values, so that x2 differs from x1 on
// few variables and exclude_repairs() covers many candidates.
void Verifier::steer_to_candidate() {
  for (int v = 1; v <= p_.num_vars; v++)
    if (!free_[v])  // the library's polarity is the sign: l_True picks the negative literal
      f_slvr_->setPolarity(v - 1, Minisat::lbool(!model_true(cand_slvr_.get(), v)));
}

// x2 comes from a model of F'; the eliminated variables take x1's values
// where F allows.
void Verifier::read_models() {
  for (int v = 1; v <= p_.num_vars; v++) {
    x1_[v] = model_true(cand_slvr_.get(), v);
    x2_[v] = model_true(f_slvr_.get(), v);
  }
  projection_.extend(x2_, x1_);
}

// F'(x2, Y) is the conjunction of the clauses of F' that x2 leaves
// unsatisfied, restricted to Y. Every y' satisfying it extends to a model of
// F, so the exclusion clause says that one of them is false.
void Verifier::exclude_extensions() {
  CLAUSE exclusion;
  for (const CLAUSE &C : projection_.clauses()) {
    bool sat_by_x = false;
    for (int lit : C) sat_by_x = sat_by_x || (!is_free(lit) && x2_[std::abs(lit)] == (lit > 0));
    if (sat_by_x) continue;
    CUBE rest;
    for (int lit : C)
      if (is_free(lit)) rest.push_back(lit);
    exclusion.push_back(aux_of(rest));
  }
  accept_new_clause(cand_slvr_.get(), exclusion);
}

// Let D be the X variables on which x2 differs from x1. A candidate (y', x')
// is refuted when x' with D set as in x2 satisfies F under y': the clauses
// with a D literal that x2 leaves unsatisfied, restricted to the other
// variables, and the targets without D literals must hold (the other
// clauses are in F \ G, which x' satisfies). The candidate just refuted is
// one such (y', x').
void Verifier::exclude_repairs() {
  auto in_D = [&](int lit) { return !is_free(lit) && x1_[std::abs(lit)] != x2_[std::abs(lit)]; };
  CLAUSE exclusion;
  for (size_t i = 0; i < p_.F.size(); i++) {
    bool touches_D = false, sat_by_D = false;
    for (int lit : p_.F[i])
      if (in_D(lit)) {
        touches_D = true;
        sat_by_D = sat_by_D || x2_[std::abs(lit)] == (lit > 0);
      }
    if (sat_by_D || (!touches_D && !is_target_[i])) continue;
    CUBE rest;
    for (int lit : p_.F[i])
      if (!in_D(lit)) rest.push_back(lit);
    exclusion.push_back(aux_of(rest));
  }
  accept_new_clause(cand_slvr_.get(), exclusion);
}

// One variable per restricted clause serves every exclusion clause: it
// implies that each literal of the restricted clause is false.
int Verifier::aux_of(const CUBE &lits) {
  auto found = aux_.find(lits);
  if (found != aux_.end()) return found->second;
  cand_slvr_->newVar();
  const int a = cand_slvr_->nVars();
  for (int lit : lits) accept_new_clause(cand_slvr_.get(), CLAUSE{-a, -lit});
  aux_.emplace(lits, a);
  return a;
}

}  // namespace pqe_core
