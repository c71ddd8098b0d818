// The driver of lunsk+: the input files, the loop over the target clauses,
// the time limit and the closing statistics.
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ExQuant.h"
#include "formula/program_io.h"
#include "formula/problem.h"

using namespace pqe_core;

namespace {

const char *const kSrc = "m0ain";
const int kRedTargetLine = 116;
const int kOpenCnfLine = 144;
const int kFreeVarLine = 150;
const int kTargetLine = 156;

// Free variables index the per-variable tables: each must be a variable of
// the formula, and a variable listed twice is kept once. Target clauses
// index F: each must be a position of the formula.
const ProblemChecks kReadChecks = {ListCheck::IN_RANGE_ONCE, false, ListCheck::IN_RANGE, ClauseCount::AT_MOST};

// Ends the program on a problem that could not be read, in lunsk+'s words.
[[noreturn]] void exit_on_input(const ProblemError &e, const PqeProblem &p, const std::string &root) {
  switch (e.kind) {
    case ProblemError::READ:
      if (e.file == ProblemError::CNF && e.read.fault == kOpenFault)
        failure_report(kSrc, kOpenCnfLine, [&] { printf("%s\n", e.read.text.c_str()); });
      exit_on(e.read);
    case ProblemError::FREE_VAR:
      failure_report(kSrc, kFreeVarLine, [&] {
        printf("wrong free variable %d in %s.txt (the formula has %d variables)\n", e.value, root.c_str(),
               p.num_vars);
      });
    case ProblemError::TARGET:
      failure_report(kSrc, kTargetLine, [&] {
        printf("wrong target clause index %d in %s.clauses (the formula has %d clauses)\n", e.value, root.c_str(),
               static_cast<int>(p.F.size()));
      });
    case ProblemError::NO_TARGET:
      break;  // not checked
  }
  assert(false);
  abort();
}

}  // namespace

void ExQuant::read_input(const std::string &root) {
  PqeProblem p;
  ProblemError e;
  if (!read_problem_files(root, kReadChecks, p, e, print_warning)) exit_on_input(e, p, root);
  F = std::move(p.F);
  num_vars = p.num_vars;
  Yvars = std::move(p.free_vars);
  Target_cubes = std::move(p.targets);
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
