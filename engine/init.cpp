// Starting state of the search, and the arrays of variables that occur in
// active signal cubes.
#include <cassert>
#include <cstdio>

#include "engine/ExQuant.h"

// Lines of this file's failure reports: named alike in both report forms,
// or reached in one search or one form alone (the others are in the texts).
const int kNoTargetLine = 57;
const int kVarRangeLine = 106;
const int kSgnlVarsLine = 88;

// The arrays of signal variables are compacted only when they are long and
// more than half dead, so that removing a variable stays O(1) amortized.
static bool worth_squeezing(const std::vector<int> &Vars, int num_live) {
  return Vars.size() > 20 && Vars.size() > 2 * static_cast<size_t>(num_live);
}

static bool occurs_in_no_cube(const ExQuant &q, int var_ind) {
  return q.Lit_cubes0[var_ind].empty() && q.Lit_cubes1[var_ind].empty();
}

static void classify_cubes(ExQuant &q) {
  q.num_ycubes = 0;
  q.Ycube_inds.clear();
  q.One_xlit_cubes.clear();
  for (size_t i = 0; i < q.F.size(); i++) {
    const CubeType type = q.cube_type(q.F[i]);
    q.Cube_info[i].type = type;
    if (type == Y_CUBE) q.num_ycubes++;
    q.note_unit_cand(static_cast<int>(i));
  }
}

static void check_cube_index(const ExQuant &q, int cube_ind) {
  assert(cube_ind >= 0 && cube_ind < (int)q.F.size());
}

// Cubes that belong to the result whatever the noise option says.
static void keep_in_result(ExQuant &q, const std::vector<int> &cubes) {
  for (int cube_ind : cubes) {
    check_cube_index(q, cube_ind);
    q.Cube_info[cube_ind].depth = -1;
    q.Noise[cube_ind] = 0;
  }
}

static void mark_target_cubes(ExQuant &q) {
  std::vector<CubeInfo> &Cube_info = q.Cube_info;
  for (int cube_ind : q.Init_sgnl_cubes) {
    check_cube_index(q, cube_ind);
    Cube_info[cube_ind].signal = 1;
    assert(Cube_info[cube_ind].type != Y_CUBE);
  }
  keep_in_result(q, q.Init_sgnl_cubes);
  keep_in_result(q, q.Sgnl_ycubes);
  keep_in_result(q, q.Prepr_ycubes);
}

static void mark_prim_cubes(ExQuant &q) {
  for (int cube_ind : q.Prim_sgnl_cubes) {
    check_cube_index(q, cube_ind);
    q.Cube_info[cube_ind].prim = 1;
  }
}

static void size_per_variable(ExQuant &q) {
  const int n = q.num_vars;
  q.Sat_cubes.assign(n, {});
  if (!q.local_search()) {  // a local search's caller builds the occurrence lists
    q.Lit_cubes0.assign(n, {});
    q.Lit_cubes1.assign(n, {});
    initialize_cube_vects(q.F, q.Lit_cubes0, q.Lit_cubes1);
  }
  q.Lit_activity0.assign(n, 0);
  q.Lit_activity1.assign(n, 0);
  VarState unassigned_xvar;
  unassigned_xvar.val = 2;
  unassigned_xvar.xvar = 1;
  unassigned_xvar.in_sgnl_array = 0;
  q.Var_state.assign(n, unassigned_xvar);
}

static void size_per_cube(ExQuant &q) {
  const size_t m = q.F.size();
  q.Left_dseqs.assign(m, DNF());
  q.Sat_vars.assign(m, {});
  q.Act_dseqs.assign(m, {});
  q.State_lit.assign(m, 0);
}

void ExQuant::initialize() {
  const int n = num_vars;
  const int m = static_cast<int>(F.size());
  hash_table_lits.init(2 * n + 1);
  hash_table_aux.init(2 * n + 1);
  hash_table_cubes.init(2 * m + 1);
  hash_table_cubes1.init(2 * m + 1);

  alg_state = DECISION_MAKING;
  bcp_mode = 0;
  Tree_path.clear();
  curr_depth = -1;
  num_missing_vars = 0;
  init_ncubes = m;

  size_per_variable(*this);
  form_Xvars_Yvars();
  Assgn_depth.assign(n, -1);
  Red_cube_depth.assign(m, -1);
  CubeInfo input_cube;
  input_cube.depth = n + 1;
  Cube_info.assign(m, input_cube);
  if (local_search()) mark_prim_cubes(*this);
  Noise.assign(m, 1);
  classify_cubes(*this);
  num_req_ycubes = init_ycubes = num_ycubes;
  printf("the number of initial %s is  %ld\n", engine_texts().ycubes, static_cast<long>(num_ycubes));

  size_per_cube(*this);
  Left_red_cubes.assign(n, {});
  Sgnl_cubes_at_depth.assign(n, {});
  Seqs_to_check0.assign(n, LitCubeSet());
  Seqs_to_check1.assign(n, LitCubeSet());

  if (Init_sgnl_cubes.empty()) {
    failure_report("i1nit", kNoTargetLine, [&] {
      if (prepr_mode) printf("prepr_mode is on\n");
    });
  }
  if (!local_search()) mark_target_cubes(*this);  // a local search gets its signal cubes from its caller
  set_init_counts();

  num_assgn_xvars = num_assgn_yvars = 0;
  yvar_mode = true;
  num_sgnl_xvars = static_cast<int>(Sgnl_xvars.size());
  num_sgnl_yvars = static_cast<int>(Sgnl_yvars.size());
  static_cast<EngineStats &>(*this) = EngineStats();
  form_unit_ycube_queue();

  Ping.resize(m);
  for (int k = 0; k < m; k++) Ping[k].assign(F[k].size(), -1);
  Ped.assign(m, {});
  num_act_sgnl_cubes = num_sgnl_cubes = max_num_sgnl_cubes = static_cast<int>(Init_sgnl_cubes.size());
  Formula_size.assign(n, -1);
  Ecube_depth_cnt.assign(n + 1, 0);
}

void ExQuant::form_Xvars_Yvars() {
  size_t kept = 0;
  for (int v : Yvars) {
    const int var_ind = v - 1;
    assert(var_ind >= 0);
    if (report_form().full_reports && var_ind >= num_vars) failure_report("i3nit", kVarRangeLine);
    assert(var_ind < num_vars);
    if (occurs_in_no_cube(*this, var_ind)) continue;
    Yvars[kept++] = v;
  }
  Yvars.resize(kept);
  for (int v : Yvars) Var_state[v - 1].xvar = 0;

  Xvars.clear();
  for (int v = 1; v <= num_vars; v++) {
    if (occurs_in_no_cube(*this, v - 1))
      num_missing_vars++;
    else if (is_xvar(v))
      Xvars.push_back(v);
  }
}

void ExQuant::set_init_counts() {
  Act_sgnl_cubes_cnt0.assign(num_vars, 0);
  Act_sgnl_cubes_cnt1.assign(num_vars, 0);
  // Counting the live entries as they are stored keeps the compaction test
  // of the array routines from firing on an array that has no dead entry.
  num_sgnl_xvars = num_sgnl_yvars = 0;
  // The literals of the signal cubes are the signal occurrences: walking
  // them is cheaper than walking every occurrence list.
  for (size_t i = 0; i < F.size(); i++) {
    if (!Cube_info[i].signal) continue;
    for (int lit : F[i]) {
      if (lit > 0)
        Act_sgnl_cubes_cnt1[lit - 1]++;
      else
        Act_sgnl_cubes_cnt0[-lit - 1]++;
    }
  }
  for (int j = 0; j < num_vars; j++) {
    if (act_sgnl_cubes_cnt(j) == 0) continue;
    if (Var_state[j].xvar) {
      num_sgnl_xvars++;
      add_xvar_to_array(j);
    } else {
      num_sgnl_yvars++;
      add_yvar_to_array(j);
    }
  }
}

// Stores variable var_ind+1 in Vars unless it is there already.
static void store_sgnl_var(ExQuant &q, std::vector<int> &Vars, int var_ind) {
  VarState &vs = q.Var_state[var_ind];
  if (vs.in_sgnl_array) return;
  Vars.push_back(var_ind + 1);
  vs.in_sgnl_array = 1;
}

void ExQuant::add_xvar_to_array(int var_ind) {
  store_sgnl_var(*this, Sgnl_xvars, var_ind);
  if (worth_squeezing(Sgnl_xvars, num_sgnl_xvars)) squeeze_vars(Sgnl_xvars);
}

void ExQuant::add_yvar_to_array(int var_ind) {
  store_sgnl_var(*this, Sgnl_yvars, var_ind);
  if (worth_squeezing(Sgnl_yvars, num_sgnl_yvars)) squeeze_vars(Sgnl_yvars);
}

void ExQuant::rem_yvar_from_array(int var_ind) {
  if (!Var_state[var_ind].in_sgnl_array) {
    failure_report("s1gnl_vars", kSgnlVarsLine, [&] {
      if (report_form().full_reports) {
        print_var(var_ind, false);
        printf("\n");
        print_sgnl_cubes(false);
      } else {
        printf("assertion failure\n");
        printf("var = %d\n", var_ind + 1);
        printf("gcount = %ld\n", static_cast<long>(gcount));
      }
    });
  }
  if (worth_squeezing(Sgnl_yvars, num_sgnl_yvars)) squeeze_vars(Sgnl_yvars);
}

void ExQuant::squeeze_vars(std::vector<int> &Vars) {
  size_t kept = 0;
  for (int v : Vars) {
    if (act_sgnl_cubes_cnt(v - 1) == 0) {
      Var_state[v - 1].in_sgnl_array = 0;
      continue;
    }
    Vars[kept++] = v;
  }
  Vars.resize(kept);
}
