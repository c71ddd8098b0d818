// A smaller formula F' with the same projection on the free variables as F:
// Exists X [F] = Exists X' [F'] over the quantified variables X' that are
// left. Quantified variables go by unit propagation, as pure literals and by
// bounded variable elimination (resolution on a variable when that does not
// add clauses). In an unrolled circuit this removes most internal gates, so
// a model of F' fixes far fewer free variables than a model of F does.
#pragma once
#include <cstdlib>
#include <deque>
#include <vector>

#include "formula/clause_set.h"
#include "formula/types.h"

namespace pqe_core {

class Projection {
 public:
  // free[v] is nonzero for a free variable v (1-based; size > every
  // variable of F).
  Projection(const DNF &F, const std::vector<char> &free);

  // F'. It holds the empty clause exactly when resolution found F
  // unsatisfiable.
  const DNF &clauses() const { return reduced_; }
  int eliminated() const { return static_cast<int>(elims_.size()); }

  // Turns a model of F' (values of every variable, indexed by variable) into
  // a model of F by setting the eliminated variables, each to its value in
  // prefer when that satisfies its clauses.
  void extend(std::vector<char> &values, const std::vector<char> &prefer) const;

 private:
  struct Elimination {
    int var;
    DNF clauses;  // the clauses that held var when it went
  };

  void add_clause(CLAUSE C);  // drops a tautology
  void kill(int i);
  void touch(int v);
  void propagate_units();
  void assign_unit(int lit);
  bool try_eliminate(int v);

  const std::vector<char> free_;
  ClauseSet db_;                       // every clause ever made, the live ones indexed
  std::vector<int> units_;             // unit clauses not yet propagated
  std::vector<char> gone_;             // per variable: eliminated
  std::deque<int> todo_;               // quantified variables to try
  std::vector<char> queued_;           // per variable: in todo_
  std::vector<Elimination> elims_;
  bool empty_clause_ = false;
  DNF reduced_;
};

}  // namespace pqe_core
