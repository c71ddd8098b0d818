// The result formula, the statistics block and the writers of a
// preprocessed problem.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ExQuant.h"
#include "formula/dimacs.h"

namespace {

[[noreturn]] void cannot_write(const std::string &path) {
  printf("cannot open file %s\n", path.c_str());
  exit(error_status());
}

// One literal over an X variable is enough; the sign is dropped because membership belongs to the
// variable. An empty cube yields false.
bool has_xlit(const ExQuant &q, const CUBE &C) {
  for (int lit : C)
    if (q.is_xvar(abs(lit))) return true;
  return false;
}

// Targets over free variables alone that were set aside (option r, or
// reduced to them by preprocessing). A written problem lists them as targets
// again: as ordinary clauses they could be left out of its result as noise,
// and that result would no longer answer this problem.
std::vector<int> set_aside_targets(const ExQuant &q) {
  // The entries are indices into F, those of Sgnl_ycubes first; nothing here removes an index that
  // occurs in both lists.
  std::vector<int> cubes = q.Sgnl_ycubes;
  cubes.insert(cubes.end(), q.Prepr_ycubes.begin(), q.Prepr_ycubes.end());
  return cubes;
}

}  // namespace

void ExQuant::form_result(DNF &H) {
  if (verbose) puts("form_result");
  H.clear();
  // Just the last clause is tested, and F.empty() has to come first because back() on an empty
  // vector is undefined. The result is then the single empty cube, even when F holds other clauses
  // over free variables.
  if (!F.empty() && F.back().empty()) {
    // The search derived the empty cube: nothing else matters.
    H.push_back(CUBE());
    return;
  }
  for (size_t i = 0; i < F.size(); ++i) {
    if (has_xlit(*this, F[i])) continue;
    // Noise runs parallel to F, so the index must stay that of F and not of H, which falls behind
    // with each skipped clause.
    if (!keep_noise && Noise[i] == 1) continue;
    H.push_back(F[i]);
  }
}

void ExQuant::print_info(int n) {
  puts("-------------");
  my_printf("Initial formula Exist(X)[F(X,Y)]: %m vars, %m clauses\n", num_vars, init_ncubes);
  const int64_t nx = static_cast<int64_t>(Xvars.size());
  const int64_t ny = static_cast<int64_t>(Yvars.size());
  // With 10 variables, 4 in X and 3 in Y, this reports 3 missing. The casts above make the
  // subtraction signed.
  my_printf("    (|X| = %m , |Y| =  %m, %m variables are missing)\n", nx, ny, num_vars - nx - ny);
  my_printf("The size of the final formula F*(Y) is  %m clauses \n", n);
  my_printf("The total number of Y-cubes is %m\n", num_ycubes);
  puts("---------------");
  print_solver_state();
  puts("--------------");
  print_stat();
  my_printf("gcount = %m\n", gcount);
  my_printf("num_res_xvars1 = %m\n", num_res_xvars1);
  my_printf("num_res_yvars1 = %m\n", num_res_yvars1);
}

void ExQuant::print_stat() {
  const EngineTexts &t = engine_texts();
  my_printf("total number of  conflicts = %m\n", num_cnfls);
  // The operands become double before the division: 50 blocked out of 200 initial clauses prints
  // 25.0%, where integer division would give 0.
  printf("the share of blocked cubes found at level -1 is %.1f%%\n",
         100.0 * static_cast<double>(num_init_blocked_dseqs) / static_cast<double>(init_ncubes));
  my_printf("total number of non-conflict nodes of the search tree is %m\n", num_nonconfl_nodes);
  my_printf("total number of hybrid nodes is %m\n", num_hybrid_nodes);
  my_printf(t.decisions_stat, num_ydecs, num_xdecs);
  my_printf("total number of resolutions of clauses = %m\n", num_resolutions);
  my_printf("total number of D-sequents of forward (backward) blocked cubes = %m (%m)\n",
            num_fwd_blocked_dseqs, num_bwd_blocked_dseqs);
  my_printf("total number of D-sequents produced by resolving other D-sequents = %m\n",
            total_num_res_dseqs());
  my_printf(t.left_dseqs_stat, num_expl_left_dseqs);
  my_printf("total number of D-sequents = %m\n", num_init_blocked_dseqs + num_dseqs);
  my_printf(t.dseq_sum_stat, num_blocked_cube_dseqs() + total_num_res_dseqs() + num_expl_left_dseqs);
  my_printf(t.sat_dseqs_stat, num_sat_cube_dseqs);
  my_printf("total number of falsified cube sequents = %m\n", num_fcube_dseqs);
  my_printf(t.res_xvars_stat, num_res_xvars);
  my_printf("number D-sequents produced by resolving out Y-variables = %m\n", num_res_yvars);
  my_printf("maximum number of signal cubes = %m\n", max_num_sgnl_cubes);
}

void ExQuant::print_solver_state() {
  // The selector printers stop the program on a value outside the enumeration;
  // the Y printer writes its own heading.
  puts("decision making mode of X-variables: ");
  print_xvar_dec_mode();
  print_yvar_dec_mode();
  printf("seed_value = %ld\n", static_cast<long>(seed_value));
  printf("Time_limit = %d\n", Time_limit);
}

// num_vars is passed beside H because the clauses need not mention every variable.
void ExQuant::write_dnf_file(const DNF &H, const std::string &path) {
  if (!print_dnf(H, path, num_vars)) cannot_write(path);
}

void ExQuant::print_out_array(const std::string &path, const std::vector<int> &A) {
  if (!write_array_file(path, A)) cannot_write(path);
}

// F is written whole and in order, so the stored clause indices fit the .cnf file and need no
// renumbering, unlike in print_prepr_results2.
void ExQuant::print_prepr_results1() {
  print_out_array(out_root + ".txt", Yvars);
  write_dnf_file(F, out_root + ".cnf");
  std::vector<int> targets = Init_sgnl_cubes;
  const std::vector<int> aside = set_aside_targets(*this);
  targets.insert(targets.end(), aside.begin(), aside.end());
  print_out_array(out_root + ".clauses", targets);
}

void ExQuant::print_prepr_results2() {
  print_out_array(out_root + ".txt", Yvars);
  // Flags by clause index give the loop below a constant-time test and merge repeated entries.
  std::vector<char> aside(F.size(), 0);
  for (int c : set_aside_targets(*this)) aside[c] = 1;
  DNF active;
  std::vector<int> targets;
  for (size_t i = 0; i < F.size(); ++i) {
    if (Cube_info[i].state != ACTIVE) continue;
    // The size before the push is the position the clause gets in the written formula. If F[0] and
    // F[2] are active, F[1] is not and F[2] is a target, 1 is stored; pushing first would store 2.
    if (Cube_info[i].signal || aside[i]) targets.push_back(static_cast<int>(active.size()));
    active.push_back(F[i]);
  }
  write_dnf_file(active, out_root + ".cnf");
  print_out_array(out_root + ".clauses", targets);
}

// Recounts from the assignments themselves instead of reading the running counter num_assgn_xvars.
int ExQuant::real_num_assgn_int_vars() {
  int count = 0;
  for (int var : Xvars)
    if (assigned(var)) ++count;
  return count;
}
