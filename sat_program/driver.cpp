// The driver of lunsk+: the input files, the loop over the target clauses,
// the time limit and the closing statistics.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/ExQuant.h"
#include "formula/dimacs.h"
#include "formula/problem.h"

namespace {

const char *const kSrc = "m0ain";
const int kRedTargetLine = 116;
const int kOpenCnfLine = 144;
const int kFreeVarLine = 150;
const int kTargetLine = 156;

// Free variables index the per-variable tables: each must be a variable of
// the formula. A variable listed twice is kept once.
void check_free_vars(std::vector<int> &Yvars, int num_vars, const std::string &path) {
  if (const int *v = first_outside(Yvars, 1, num_vars))
    failure_report(kSrc, kFreeVarLine, [&] {
      printf("wrong free variable %d in %s (the formula has %d variables)\n", *v, path.c_str(), num_vars);
    });
  drop_repeats(Yvars);
}

// Target clauses index F: each must be a position of the formula.
void check_targets(const std::vector<int> &targets, int num_cubes, const std::string &path) {
  if (const int *c = first_outside(targets, 0, num_cubes - 1))
    failure_report(kSrc, kTargetLine, [&] {
      printf("wrong target clause index %d in %s (the formula has %d clauses)\n", *c, path.c_str(), num_cubes);
    });
}

}  // namespace

void ExQuant::read_input(const std::string &root) {
  const std::string cnf = root + ".cnf";
  FILE *fp = fopen(cnf.c_str(), "r");
  if (fp == nullptr) failure_report(kSrc, kOpenCnfLine, [&] { printf("cannot open file %s\n", cnf.c_str()); });
  read_dimacs1(fp, F, num_vars, cnf);
  read_numbers(root + ".txt", Yvars);
  read_numbers(root + ".clauses", Target_cubes);
  check_free_vars(Yvars, num_vars, root + ".txt");
  check_targets(Target_cubes, static_cast<int>(F.size()), root + ".clauses");
}

bool ExQuant::lunsk_plus() {
  while (!Prim_sgnl_cubes.empty()) {
    const int c = Prim_sgnl_cubes.back();
    printf("================\n");
    printf("proving redundancy of F[%d]\n", c);
    print_cube1(F[c], true);
    printf("gcount = %ld\n", static_cast<long>(gcount));
    printf("================\n");
    if (Cube_info[c].state == REDUNDANT) {
      // Only a cube redundant for the whole problem may be skipped.
      if (Red_cube_depth[c] >= 0) failure_report(kSrc, kRedTargetLine, [&] { print_cube_state(c, true); });
      upd_prim_cubes_info(c);
      continue;
    }
    const bool ok = prove_red(c);
    upd_prim_cubes_info(c);
    if (!ok) return false;
  }
  return true;
}

bool ExQuant::check_time() {
  double user = 0, sys = 0;
  get_runtime(user, sys);
  return static_cast<double>(Time_limit) > user;
}

void ExQuant::print_stat1() {
  printf("#removable boundary points %ld\n", static_cast<long>(num_rem_bpoints));
  printf("#unremovable boundary points %ld\n", static_cast<long>(num_unrem_bpoints));
  print_solver_state();
  print_stat();
}
