// The short report of a run on standard output.
#pragma once
#include <string>

#include "pqe_solve/simplify.h"

// The simplification's figures; h0 counts the clauses it set aside for H.
void print_simplification(const SimplifyStats &s, size_t h0);

struct RunFigures {
  bool finished = false;
  std::string winner;   // finished: the strategy, or "simplification"
  std::string why_not;  // not finished: why
  double wall = 0, cpu = 0;  // seconds; cpu counts the children too
  size_t clauses = 0;        // |H|
};

void print_figures(const RunFigures &f);
