// Problems for the end-to-end tests: random CNFs and a few with a known
// structure, small enough for the truth-table checker.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/pqe_check.h"

namespace pqe_gen {

// mt19937_64 yields the same numbers with every library; the library's
// distributions and std::shuffle need not, so the draws are made here to
// keep a seed's problem the same everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : gen_(seed) {}
  int below(int n) { return static_cast<int>(gen_() % static_cast<uint64_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(int percent) { return below(100) < percent; }
  int signed_lit(int var) { return chance(50) ? var : -var; }
  template <class T>
  void shuffle(std::vector<T> &v) {
    for (size_t i = v.size(); i > 1; i--) std::swap(v[i - 1], v[below(static_cast<int>(i))]);
  }

 private:
  std::mt19937_64 gen_;
};

// Bounds on the size of random problems.
constexpr int kMinRandomVars = 6;
constexpr int kMaxRandomVars = 20;

// A random problem, the same for the same seed: mostly 3-literal clauses
// with some 2- and 1-literal ones, a clause/variable ratio that gives both
// satisfiable and unsatisfiable formulas, a free/quantified split ranging
// from no free variable to all variables but one, and 1 to 3 target clauses
// that each have a quantified variable. No clause repeats a variable.
pqe_check::Problem random_problem(uint64_t seed);

struct NamedProblem {
  std::string name;         // usable as a file root
  std::string description;  // one line, written as a comment of the .cnf file
  pqe_check::Problem problem;
};

// Circuits in Tseitin form (adders, a comparator, two equal circuits joined
// by equality clauses), an equivalence chain and a parity chain.
std::vector<NamedProblem> structured_problems();

// Writes root.cnf (the comment, if any, as its first line), root.txt and
// root.clauses; false with a message if a file cannot be written.
bool write_problem(const std::string &root, const pqe_check::Problem &p, const std::string &comment,
                   std::string &error);

}  // namespace pqe_gen
