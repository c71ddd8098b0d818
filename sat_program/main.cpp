// lunsk+: reads root.cnf, root.txt and root.clauses, proves the target
// clauses redundant one at a time with a SAT solver and local D-sequent
// searches, and writes the clauses over the free variables it had to add.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/ExQuant.h"
#include "formula/program_io.h"
#include "sat_program/lunsk.h"
#include "sat_program/texts.h"
#include "sat/minisat_adapter.h"

using namespace pqe_core;

namespace {

const char *const kResultSuffix = ".res.cnf";
const int kMaxOptions = 2;
const int kResultFileLine = 170;

// Options after the root; 'g' takes its two numbers with it.
int count_options(int argc, char **argv) {
  int count = 0;
  for (int i = 2; i < argc; ++i, ++count)
    if (argv[i][0] == 'g') i += 2;
  return count;
}

void write_result(ExQuant &Q, const std::string &path) {
  if (!print_dnf(Q.Sol_cubes, path, Q.num_vars))
    failure_report("m0ain", kResultFileLine, [&] { printf("cannot open file %s\n", path.c_str()); });
}

}  // namespace

int main(int argc, char **argv) {
  open_standard_descriptors();
  use_program_texts(lunsk::texts());
  exit_when_out_of_memory();
  ExQuant Q;
  Q.search_mode = SearchMode::LOCAL;
  if (argc < 2) {
    Q.print_header();
    exit(0);
  }
  if (count_options(argc, argv) > kMaxOptions) {
    printf("wrong number of arguments: %d\n", argc);
    exit(error_status());
  }
  const std::string root = argv[1];
  if (!fits_file_name(root, kResultSuffix)) {
    printf("too long root name %s\n", root.c_str());
    exit(error_status());
  }
  Q.read_input(root);
  Q.init_solver_state();
  lunsk::read_parameters(Q, argc, argv);
  if (Q.Time_limit > 0) limit_cpu_time(static_cast<int64_t>(Q.Time_limit) + 10);

  double t0 = 0, s0 = 0, t1 = 0, s1 = 0;
  get_runtime(t0, s0);
  const bool solved = Q.init();
  const bool finished = solved || Q.lunsk_plus();
  Q.print_stat1();
  get_runtime(t1, s1);
  printf("total time is %.2f sec.\n", t1 - t0);
  write_result(Q, root + kResultSuffix);
  if (solved) {
    printf("solved by preprocessing\n");
    exit(0);
  }
  if (finished) {
    printf("successful termination\n");
    exit(0);
  }
  printf("not finished\n");
  exit(kUnfinishedStatus);
}
