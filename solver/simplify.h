// Simplification of a problem before any strategy runs. Every step keeps
// both Exists X [F] and Exists X [F \ G] unchanged, so that a result of the
// simplified problem, joined with the clauses set aside, is a result of the
// original problem.
#pragma once
#include <cstdint>
#include <functional>

#include "formula/problem.h"

namespace pqe_core {

struct SimplifyStats {
  int64_t units = 0;            // variables fixed by unit propagation
  int64_t subsumed = 0;         // clauses removed as subsumed
  int64_t eliminated = 0;       // quantified variables eliminated by resolution
  int64_t blocked = 0;          // non-target clauses removed as blocked
  int64_t clauses_before = 0, clauses_after = 0;
  int64_t vars_before = 0, vars_after = 0;  // variables occurring in F
};

struct Simplified {
  // The simplified problem over the same variable numbers: the free
  // variables are the original ones.
  PqeProblem prob;
  // Clauses over the free variables, each implied by Exists X [F]: any
  // correct result of prob together with these is a correct result of the
  // original problem.
  DNF H0;
  // The simplification alone solved the problem: H0 is a whole result.
  bool settled = false;
  // A stop request ended it early: prob is left empty and must not be
  // solved (the run ends), but H0 is as above, a part of a result.
  bool stopped = false;
  SimplifyStats stats;
};

// p must have passed validate_problem. stop, when given, is asked now and
// then; once it says true the steps end at the next point where the facts
// above hold.
Simplified simplify(const PqeProblem &p, const std::function<bool()> &stop = {});

}  // namespace pqe_core
