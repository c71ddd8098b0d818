// The library's QDIMACS and target readers on arbitrary bytes: each either
// refuses the text with an InputError or gives a problem that keeps its
// invariants. Any other exception escapes and is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "pqe/pqe.hpp"

namespace {

bool sorted_once(const std::vector<int> &v) {
  return std::adjacent_find(v.begin(), v.end(), [](int a, int b) { return a >= b; }) == v.end();
}

void check(const pqe::Problem &p) {
  for (const pqe::Clause &C : p.clauses())
    for (int lit : C)
      if (lit == 0 || std::abs(lit) > p.num_vars()) abort();
  if (!sorted_once(p.free_vars()) || !sorted_once(p.targets())) abort();
  for (int v : p.free_vars())
    if (v < 1 || v > p.num_vars()) abort();
  for (int t : p.targets())
    if (t < 0 || t >= p.num_clauses()) abort();
}

}  // namespace

// The first byte chooses the reader: even, the QDIMACS reader; odd, the
// target list of a fixed problem of five clauses.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
  try {
    if (data[0] % 2 == 0) {
      pqe::Problem p = pqe::Problem::read_qdimacs(in, "fuzz.qdimacs");
      check(p);
      return 0;
    }
    pqe::Problem p;
    for (const pqe::Clause &C : {pqe::Clause{1, 2}, {-1, 3}, {2, -3}, {3}, {-2, 1}}) p.add_clause(C);
    p.add_free(3);
    const std::vector<pqe::Clause> before = p.clauses();
    try {
      p.read_targets(in, "fuzz.targets");
    } catch (const pqe::InputError &) {
      if (!p.targets().empty()) abort();  // a refused list adds nothing
      throw;
    }
    if (p.clauses() != before) abort();
    check(p);
  } catch (const pqe::InputError &e) {
    if (std::string(e.what()).empty()) abort();
  }
  return 0;
}
