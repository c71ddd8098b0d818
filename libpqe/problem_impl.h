// The inside of pqe::Problem, and the problem as the solvers take it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "formula/problem.h"
#include "pqe/pqe.hpp"

namespace pqe {

using pqe_core::CUBE;
using pqe_core::PqeProblem;

struct Problem::Impl {
  int declared = 0;  // set_num_vars; 0: any
  int max_var = 0;   // the largest variable of a clause or a free variable
  std::vector<Clause> clauses;
  std::vector<char> always_true;  // per clause: holds some v and -v
  std::vector<int> free_vars, targets;  // sorted, no repeats
};

const Problem::Impl &impl_of(const Problem &p);

// Variables numbered 1..n in the order of their original numbers, so that
// work and memory follow the variables that occur, not a declared count.
class VarMap {
 public:
  // originals: sorted, no repeats, every one at least 1.
  explicit VarMap(std::vector<int> originals) : names_(std::move(originals)) { names_.insert(names_.begin(), 0); }
  int size() const { return static_cast<int>(names_.size()) - 1; }
  // The new number of original variable v, 0 if it is not mapped.
  int to_new(int v) const;
  int lit_to_new(int lit) const { return lit < 0 ? -to_new(-lit) : to_new(lit); }
  Clause to_original(const CUBE &C) const;
  // Per new variable (index 0 unused), its original number.
  const std::vector<int> &names() const { return names_; }

 private:
  std::vector<int> names_;
};

// The problem over the variables of its clauses that are not always true,
// plus extra (original numbers): the free ones among them stay free, the
// targets follow their clauses. p's clauses always true are left out.
// stop, when given, is asked every few thousand clauses: once it says true
// the work ends with stopped set, and prob must not be solved.
struct Renumbered {
  VarMap map;
  PqeProblem prob;
  bool stopped = false;
};
Renumbered renumber(const Problem::Impl &p, const std::vector<int> &extra = {},
                    const std::function<bool()> &stop = {});

// The variables of the clauses, sorted, no repeats.
std::vector<int> variables_of(const std::vector<Clause> &clauses);

}  // namespace pqe
