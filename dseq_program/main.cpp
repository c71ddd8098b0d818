// kemvo: reads root.cnf, root.txt and root.clauses, checks and preprocesses
// them, runs the D-sequent search and writes the result formula over the
// free variables.
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dseq_program/kemvo.h"
#include "dseq_program/texts.h"
#include "engine/ExQuant.h"
#include "formula/program_io.h"
#include "formula/problem.h"

using namespace pqe_core;

namespace {

// The free variables are checked after the options: 'i' decides how.
const ProblemChecks kReadChecks = {ListCheck::NONE, true, ListCheck::IN_RANGE_ONCE, ClauseCount::AT_MOST};

void read_input(ExQuant &Q, const std::string &root) {
  PqeProblem p;
  ProblemError e;
  if (!read_problem_files(root, kReadChecks, p, e, print_warning)) kemvo::exit_on_input(e, p, root);
  Q.init_solver_state();
  Q.F = std::move(p.F);
  Q.num_vars = p.num_vars;
  Q.Yvars = std::move(p.free_vars);
  Q.Init_sgnl_cubes = std::move(p.targets);
}

void check_input(ExQuant &Q) {
  if (Q.check_sgnl_ycube) {
    if (!Q.check_init_sgnl_cubes()) exit(error_status());
    if (Q.only_check_sgnl_ycube) exit(0);
  } else {
    Q.rem_sgnl_ycubes();
  }
  if (Q.ignore_wrong_yvars)
    Q.rem_wrong_yvars();
  else
    Q.check_yvars();
}

bool settled_by_preprocessing(const ExQuant &Q) { return Q.bcp_unsat || Q.bcp_solved; }

// A run of unit propagation only: a settled problem gets its result, any
// other the preprocessed problem. Returns only in the second case.
void finish_bcp_only(ExQuant &Q, const DNF &prepr_res, const std::string &res_file) {
  if (settled_by_preprocessing(Q)) {
    Q.write_dnf_file(prepr_res, res_file);
    puts("Solved by preprocessing!!");
    exit(0);
  }
  Q.print_prepr_results1();
  Q.init_ncubes = static_cast<int>(Q.F.size());
}

// Writes the outcome of a search that returned b; res receives the result.
void write_outcome(ExQuant &Q, int b, const DNF &prepr_res, DNF &res, const std::string &res_file) {
  switch (b) {
    case 0:
      if (settled_by_preprocessing(Q)) {
        Q.write_dnf_file(prepr_res, res_file);
      } else {
        Q.form_result(res);
        Q.write_dnf_file(res, res_file);
      }
      puts("successful termination");
      return;
    case 1:
      Q.form_result(res);
      Q.write_dnf_file(res, res_file);
      return;
    case 2:
      if (Q.num_act_sgnl_cubes == 0) {
        Q.form_result(res);
        Q.write_dnf_file(res, res_file);
        puts("Solved by preprocessing!!");
        exit(0);
      }
      Q.print_prepr_results2();
      return;
    default:
      assert(false);
  }
}

}  // namespace

int main(int argc, char **argv) {
  open_standard_descriptors();
  use_program_texts(kemvo::texts());
  exit_when_out_of_memory();
  ExQuant Q;
  if (argc < 2) {
    Q.print_descr();
    exit(0);
  }
  const std::string root = argv[1];
  if (!fits_file_name(root, ".res.cnf")) {
    printf("too long root name %s\n", root.c_str());
    exit(error_status());
  }
  read_input(Q, root);
  kemvo::read_parameters(Q, argc, argv);
  if (!fits_file_name(Q.out_root, ".clauses")) {
    printf("too long file name %s\n", Q.out_root.c_str());
    exit(error_status());
  }
  check_input(Q);

  DNF prepr_res, res;
  int b = 1;
  const bool red_only = Q.prepr_mode && !Q.prepr_bcp;
  const bool bcp_only = Q.prepr_mode && !Q.prepr_red;
  if (!red_only) b = Q.proc_unit_X_cubes(prepr_res);
  if (Q.out_root.empty()) Q.out_root = root + ".res";
  const std::string res_file = Q.out_root + ".cnf";

  double t0 = 0.0, s0 = 0.0, t1 = 0.0, s1 = 0.0;
  if (bcp_only) {
    finish_bcp_only(Q, prepr_res, res_file);
    b = 2;
  } else {
    get_runtime(t0, s0);
    srand48(Q.seed_value);
    if (b != 0) b = Q.ds_kemvo();
    get_runtime(t1, s1);
    write_outcome(Q, b, prepr_res, res, res_file);
  }
  if (!settled_by_preprocessing(Q)) Q.print_info(static_cast<int>(res.size()));
  printf("total time is %.2f sec.\n", t1 - t0);
  if (b == 1 || b == 2) {
    puts("not finished");
    exit(kUnfinishedStatus);
  }
  exit(0);
}
