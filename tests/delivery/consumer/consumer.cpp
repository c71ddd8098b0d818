// Solves F = (x1 | y2) & (-x1 | y3), the first clause the target, y2 and y3
// free, through the C++ interface and prints H, one clause a line ending
// in 0; exit status 0 when finished. The first argument, if any, is the
// helpers' folder, which a statically linked program must name; with a
// second, a QDIMACS file, the problem is read from it instead (the first
// clause the target) and H is also written to the third, a path.
#include <iostream>

#include <pqe/pqe.hpp>

int main(int argc, char **argv) {
  pqe::Problem p;
  if (argc > 3) {
    p = pqe::Problem::read_qdimacs(std::string(argv[2]));
    p.add_target(0);
  } else {
    p.add_clause({1, 2}, true);
    p.add_clause({-1, 3});
    p.add_free(2);
    p.add_free(3);
  }
  pqe::Options o;
  if (argc > 1 && argv[1][0] != '\0') o.helper_dir = argv[1];
  const pqe::Result r = pqe::solve(p, o);
  if (argc > 3) pqe::write_dimacs(argv[3], r.clauses, p.num_vars());
  for (const pqe::Clause &c : r.clauses) {
    for (int lit : c) std::cout << lit << ' ';
    std::cout << "0\n";
  }
  if (r.status != pqe::Status::FINISHED) std::cerr << pqe::status_name(r.status) << ": " << r.reason << "\n";
  return r.status == pqe::Status::FINISHED ? 0 : 1;
}
