// pqe-lib-overhead: the cost of one library call on a tiny problem, the bp
// strategy alone (it runs in a thread of the caller). Usage:
//   pqe-lib-overhead [calls]
// Prints the mean and the smallest wall time per call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <pqe/pqe.hpp>

int main(int argc, char **argv) {
  const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
  // Exists x1 x2 [(x1 | y3) (-x1 | x2) (-x2 | y4)], the first clause the
  // target: H = (y3 | y4).
  pqe::Problem p;
  p.add_clause({1, 3}, true);
  p.add_clause({-1, 2});
  p.add_clause({-2, 4});
  p.add_free(3);
  p.add_free(4);
  pqe::Options o;
  o.strategies = {pqe::Strategy::BP};
  double total = 0, best = 1e9;
  std::string winner;
  for (int i = 0; i < calls; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const pqe::Result r = pqe::solve(p, o);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.status != pqe::Status::FINISHED) {
      fprintf(stderr, "pqe-lib-overhead: call %d did not finish: %s\n", i, r.reason.c_str());
      return 1;
    }
    winner = r.stats.winner;
    total += s;
    best = std::min(best, s);
  }
  printf("winner: %s\n", winner.c_str());
  printf("calls: %d\nmean per call: %.1f us\nsmallest: %.1f us\n", calls, total / calls * 1e6, best * 1e6);
  return 0;
}
