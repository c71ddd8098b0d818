// A whole problem as the readers give it, for the programs that take it as
// data (the result checker, pqe-solve): F, its free variables and targets.
#pragma once
#include <string>
#include <vector>

#include "formula/dimacs.h"
#include "formula/types.h"

// Clause indices count the clauses the reader kept.
struct PqeProblem {
  DNF F;
  int num_vars = 0;
  std::vector<int> free_vars;  // 1-based variable numbers
  std::vector<int> targets;    // 0-based indices into F
};

// The first entry of v outside lo..hi, or nullptr when every entry fits.
const int *first_outside(const std::vector<int> &v, int lo, int hi);
// Drops every repeated entry, keeping the first one in place.
void drop_repeats(std::vector<int> &v);

// Checks that the free variables and the targets fit the formula and drops
// repeats from both lists; false with a message when they do not fit.
bool validate_problem(PqeProblem &p, std::string &error);

// Reads root.cnf, root.txt and root.clauses with the shared readers and
// validates the problem; false with err on a bad file or when the lists do
// not fit the formula (then the message starts with the root).
bool read_problem(const std::string &root, PqeProblem &p, ReadError &err, const ReadWarning &warn);

// Per variable 0..num_vars: nonzero for a free variable.
std::vector<char> free_mask(const PqeProblem &p);
