#include "pqe_solve/report.h"

#include <cstdio>

void print_simplification(const SimplifyStats &s, size_t h0) {
  printf("simplification: %ld -> %ld clauses, %ld -> %ld variables (%ld units, %ld subsumed, %ld eliminated, "
         "%ld blocked), %zu clauses of H\n",
         static_cast<long>(s.clauses_before), static_cast<long>(s.clauses_after), static_cast<long>(s.vars_before),
         static_cast<long>(s.vars_after), static_cast<long>(s.units), static_cast<long>(s.subsumed),
         static_cast<long>(s.eliminated), static_cast<long>(s.blocked), h0);
}

void print_figures(const RunFigures &f) {
  if (f.finished)
    printf("winner: %s\n", f.winner.c_str());
  else
    printf("winner: none (%s)\n", f.why_not.c_str());
  printf("wall time: %.2f s\n", f.wall);
  printf("cpu time: %.2f s (children included)\n", f.cpu);
  printf("|H| = %zu\n", f.clauses);
}
