// pqe-lib-load: the cost of handing a large problem to the library, for
// bench/load. Usage:
//   pqe-lib-load root
// Reads the three files root.cnf, root.txt, root.clauses with the
// library's reader, then adds the same clauses again through the C++
// interface (Problem::add_clause) and through the C interface (pqe_add
// literal by literal), and prints the wall seconds of each as
// "<door> <seconds>". Exit status 0, or 1 on any failure.
#include <chrono>
#include <cstdio>
#include <string>

#include <pqe/pqe.h>
#include <pqe/pqe.hpp>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double load_cpp(const pqe::Problem &source) {
  const Clock::time_point start = Clock::now();
  pqe::Problem p;
  for (const pqe::Clause &c : source.clauses()) p.add_clause(c);
  for (int t : source.targets()) p.add_target(t);
  for (int v : source.free_vars()) p.add_free(v);
  return since(start);
}

double load_c(const pqe::Problem &source) {
  pqe_solver *s = pqe_init();
  if (!s) throw std::bad_alloc();
  const Clock::time_point start = Clock::now();
  int bad = 0;
  for (const pqe::Clause &c : source.clauses()) {
    for (int lit : c) bad |= pqe_add(s, lit);
    bad |= pqe_add(s, 0);
  }
  for (int t : source.targets()) bad |= pqe_target_index(s, t);
  for (int v : source.free_vars()) bad |= pqe_declare_free(s, v);
  const double seconds = since(start);
  const std::string error = pqe_error(s);
  pqe_release(s);
  if (bad) throw pqe::InputError(error);
  return seconds;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: pqe-lib-load root\n");
    return 1;
  }
  try {
    const Clock::time_point start = Clock::now();
    const pqe::Problem p = pqe::Problem::read_files(argv[1]);
    printf("file %.3f\n", since(start));
    printf("c++ %.3f\n", load_cpp(p));
    printf("c %.3f\n", load_c(p));
  } catch (const std::exception &e) {
    fprintf(stderr, "pqe-lib-load: %s\n", e.what());
    return 1;
  }
  return 0;
}
