/*
 * Prints the outcome of a run as lines of text to a stream the caller picks. The figures and the
 * verdict are separate calls that share no state, and both only read the result they are given.
 */
#include "pqe_solve/report.h"

void print_figures(FILE *to, const pqe::Result &r, bool simplified) {
  const pqe::SimplifyFigures &s = r.stats.simplification;
  if (simplified)
    fprintf(to,
            "simplification: %ld -> %ld clauses, %ld -> %ld variables (%ld units, %ld subsumed, %ld eliminated, "
            "%ld blocked), %ld clauses of H\n",
            static_cast<long>(s.clauses_before), static_cast<long>(s.clauses_after), static_cast<long>(s.vars_before),
            static_cast<long>(s.vars_after), static_cast<long>(s.units), static_cast<long>(s.subsumed),
            static_cast<long>(s.eliminated), static_cast<long>(s.blocked), static_cast<long>(s.clauses_of_h));
  // Each failure is named on standard error: the line stays short.
  if (r.status == pqe::Status::FINISHED)
    fprintf(to, "winner: %s\n", r.stats.winner.c_str());
  else if (r.status == pqe::Status::FAILED)
    fprintf(to, "winner: none (every strategy failed)\n");
  else
    fprintf(to, "winner: none (%s)\n", r.reason.c_str());
  fprintf(to, "wall time: %.2f s\n", r.stats.wall_seconds);
  fprintf(to, "cpu time: %.2f s (children included)\n", r.stats.cpu_seconds);
  fprintf(to, "|H| = %zu\n", r.clauses.size());
}

void print_verdict(FILE *to, const pqe::Verification &v, bool finished) {
  // An empty decided_by leaves this line out instead of printing it without a name.
  if (!v.decided_by.empty()) fprintf(to, "verify: decided by %s\n", v.decided_by.c_str());
  // VERIFIED returns from inside the switch; the other two verdicts share the line after it, which
  // adds the reason. With no default, a compiler can warn when a new verdict is not handled.
  switch (v.verdict) {
    case pqe::Verdict::VERIFIED:
      fprintf(to, "verify: VERIFIED%s\n", finished ? "" : " (every clause implied)");
      return;
    case pqe::Verdict::WRONG:
    case pqe::Verdict::UNKNOWN:
      break;
  }
  fprintf(to, "verify: %s: %s\n", pqe::verdict_name(v.verdict), v.reason.c_str());
}
