// Checks of the target clauses and the free variables against the formula.
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dseq_program/kemvo.h"
#include "engine/ExQuant.h"
#include "formula/program_io.h"
#include "formula/problem.h"

using namespace pqe_core;

namespace {

// Line of this file's failure report.
const int kYcubeTargetLine = 41;

// Variables count from 1 while the per-variable flag vectors count from 0, so this test has to
// pass before a listed variable is used as index var - 1.
bool var_in_range(int var, int num_vars) { return var >= 1 && var <= num_vars; }

// Flags (per variable) of the variables listed in Yvars; entries out of
// range are left for the Y-variable check.
std::vector<char> mark_yvars(const std::vector<int> &Yvars, int num_vars) {
  std::vector<char> marks(num_vars, 0);
  for (int var : Yvars)
    if (var_in_range(var, num_vars)) marks[var - 1] = 1;
  return marks;
}

// An empty cube counts as a Y-cube.
bool is_ycube(const CUBE &C, const std::vector<char> &ymarks) {
  // The sign is dropped: literal -3 reads ymarks[2]. No range test is made here, so every
  // literal's variable must lie within 1..num_vars.
  for (int lit : C)
    if (!ymarks[abs(lit) - 1]) return false;
  return true;
}

}  // namespace

void kemvo::exit_on_input(const ProblemError &e, const PqeProblem &p, const std::string &root) {
  const std::string path = root + ".clauses";
  switch (e.kind) {
    case ProblemError::READ:
      // There is no break, so exit_on has to end the program; otherwise control would run on into
      // the NO_TARGET message.
      exit_on(e.read);
    case ProblemError::NO_TARGET:
      printf("%s holds no target clause\n", path.c_str());
      break;
    case ProblemError::TARGET:
      printf("wrong target clause index %d in %s (the formula has %d clauses)\n", e.value, path.c_str(),
             static_cast<int>(p.F.size()));
      break;
    case ProblemError::FREE_VAR:
      assert(false);  // checked after the options
  }
  exit(error_status());
}

// Stops at the first Y-cube and leaves ending the program to the caller. With Yvars 3 and 4, the
// cube (3 -4) fails the check and (1 3) passes.
bool ExQuant::check_init_sgnl_cubes() {
  assert(Init_sgnl_cubes.size() > 0);
  const std::vector<char> ymarks = mark_yvars(Yvars, num_vars);
  for (int c : Init_sgnl_cubes) {
    if (!is_ycube(F[c], ymarks)) continue;
    failure_report_header("c1heck_sgnl", kYcubeTargetLine);
    printf("assertion failure\n");
    printf("initial cube signal cube F[%d] is an Y-cube\n", c);
    print_int_list(F[c]);
    printf(" 0\n");
    return false;
  }
  return true;
}

// Order is kept in both lists. Init_sgnl_cubes may end up empty, and a further call would then
// trip the assertion.
void ExQuant::rem_sgnl_ycubes() {
  assert(Init_sgnl_cubes.size() > 0);
  const std::vector<char> ymarks = mark_yvars(Yvars, num_vars);
  std::vector<int> kept;
  for (int c : Init_sgnl_cubes) {
    if (is_ycube(F[c], ymarks))
      Sgnl_ycubes.push_back(c);
    else
      kept.push_back(c);
  }
  Init_sgnl_cubes = kept;
}

void ExQuant::check_yvars() {
  std::vector<char> seen(num_vars, 0);
  for (int var : Yvars) {
    // The range test comes first because seen is indexed by var - 1 just below.
    if (!var_in_range(var, num_vars)) {
      printf("wrong Y-variable %d\n", var);
      printf("num_vars = %d\n", num_vars);
      exit(error_status());
    }
    if (seen[var - 1]) {
      printf("variable %d occurs more than once\n", var);
      exit(error_status());
    }
    seen[var - 1] = 1;
  }
}

void ExQuant::rem_wrong_yvars() {
  std::vector<int> kept;
  for (int var : Yvars)
    if (var_in_range(var, num_vars)) kept.push_back(var);
  // With num_vars 5, the list 0 3 9 3 has become 3 3 here.
  drop_repeats(kept);
  Yvars = kept;
}
