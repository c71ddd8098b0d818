// Signal cubes: the status itself, the per-literal scores of the active
// signal cubes, and the status given and taken back along the search path.
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "engine/ExQuant.h"
#include "formula/program_io.h"

// Lines of this file's failure reports: named alike in both report forms,
// or reached in one search or one form alone (the others are in the texts).
const int kRevokeLine = 46;

// An array of signal variables is compacted once more than half of it is dead.
static bool needs_squeeze(const std::vector<int> &vars, int live) {
  int size = static_cast<int>(vars.size());
  return size > 20 && size > 2 * live;
}

void ExQuant::increase_sgnl_cube_scores(int cube_ind) {
  // The count of a literal is picked by indexing with its sign: a branch on
  // the sign is hard to predict.
  int *const cnt[2] = {Act_sgnl_cubes_cnt0.data(), Act_sgnl_cubes_cnt1.data()};
  for (int lit : F[cube_ind]) {
    const int var_ind = abs(lit) - 1;
    const int sum = cnt[0][var_ind] + cnt[1][var_ind];
    cnt[lit > 0][var_ind]++;
    if (sum != 0) continue;
    if (Var_state[var_ind].xvar) {
      num_sgnl_xvars++;
      add_xvar_to_array(var_ind);
    } else {
      num_sgnl_yvars++;
      add_yvar_to_array(var_ind);
    }
  }
}

void ExQuant::decrease_sgnl_cube_scores(int cube_ind) {
  int *const cnt[2] = {Act_sgnl_cubes_cnt0.data(), Act_sgnl_cubes_cnt1.data()};
  for (int lit : F[cube_ind]) {
    const int var_ind = abs(lit) - 1;
    const int sum = cnt[0][var_ind] + cnt[1][var_ind];
    if (sum < 1) {
      failure_report("u2til", engine_texts().lines.score, [&] {
        printf(" act_sgnl_cubes_cnt[%d] == %d\n", var_ind, sum);
        printf("Act_sgnl_cubes_cnt0(%d)=%d\n", var_ind, Act_sgnl_cubes_cnt0[var_ind]);
        printf("Act_sgnl_cubes_cnt1(%d)=%d\n", var_ind, Act_sgnl_cubes_cnt1[var_ind]);
        printf("decreasing scores due to cube number %d -> ", cube_ind);
        print_cube1(F[cube_ind], true);
        print_cube_state(cube_ind, false);
        printf("num_act_sgnl_cubes=%d\n", num_act_sgnl_cubes);
        print_dseq3(cube_ind);
        print_sgnl_status(cube_ind, true, 0);
        printf("gcount = %ld\n", (long) gcount);
        print_alg_state(false);
        printf("F.size() = %d\n", (int) F.size());
      });
    }
    cnt[lit > 0][var_ind]--;
    if (sum != 1) continue;
    if (Var_state[var_ind].xvar) {
      num_sgnl_xvars--;
      if (needs_squeeze(Sgnl_xvars, num_sgnl_xvars)) squeeze_vars(Sgnl_xvars);
    } else {
      // Checks that the variable is stored and compacts by the new count.
      num_sgnl_yvars--;
      rem_yvar_from_array(var_ind);
    }
  }
}

void ExQuant::set_new_sgnl_cube(int cube_ind, int depth) {
  CubeInfo &info = Cube_info[cube_ind];
  info.signal = 1;
  if (depth >= 0) Sgnl_cubes_at_depth[depth].push_back(cube_ind);
  info.depth = depth;
  num_act_sgnl_cubes++;
  increase_sgnl_cube_scores(cube_ind);
}

void ExQuant::add_bcp_sgnl_cubes(int lit, int depth) {
  // The cubes that the forced assignment reduces inherit the signal role of
  // the unit cube.
  for (int c : lit_cubes(lit))
    if (Cube_info[c].state == ACTIVE && !Cube_info[c].signal) make_bcp_sgnl_cube(c, depth);
}

void ExQuant::make_bcp_sgnl_cube(int cube_ind, int depth) {
  Bcp_sgnl_cubes.push_back(cube_ind);
  set_new_sgnl_cube(cube_ind, depth);
  num_sgnl_cubes++;
  if (num_sgnl_cubes > max_num_sgnl_cubes) max_num_sgnl_cubes = num_sgnl_cubes;
}

void ExQuant::confirm_sgnl_cubes(const std::vector<int> &cubes, std::vector<int> &R, int depth) {
  if (verbose && engine_texts().trace_steps) {
    printf("Confirming signal cubes: ");
    print_int_list(cubes);
    printf("\n");
  }
  for (int c : cubes)
    if (Cube_info[c].state == ACTIVE) confirm_cube(c, depth, R);
}

void ExQuant::revoke_sgnl_status() {
  for (int c : Sgnl_cubes_at_depth[curr_depth]) {
    CubeInfo &info = Cube_info[c];
    if (!info.signal) {
      failure_report(engine_texts().confirm_src, engine_texts().lines.confirm, [&] {
        check_words("assertion failure!!\n");
        printf("revoking the signal status of a media cube F[%d]\n", c);
        print_cube1(F[c], true);
      });
    }
    if (info.state == ACTIVE) {
      num_act_sgnl_cubes--;
      decrease_sgnl_cube_scores(c);
    } else if (info.state == REDUNDANT) {
      remove_lit_presence(c);
      Act_dseqs[c].clear();
      info.state = ACTIVE;
    }
    info.signal = 0;
    num_sgnl_cubes--;
  }
}

void ExQuant::recover_sat_media_cubes() {
  for (int cube_ind : Sat_cubes[curr_depth]) {
    if (Cube_info[cube_ind].signal || Cube_info[cube_ind].type == Y_CUBE) continue;
    if (report_form().full_reports) {
      if (Cube_info[cube_ind].state != SATISFIED)
        failure_report("s2gnl_cubes", kRevokeLine, [&] { print_cube_state(cube_ind, true); });
    } else {
      assert(Cube_info[cube_ind].state == SATISFIED);
    }
    recover_active_cube(cube_ind);
  }
}

void ExQuant::set_correct_cube_state(int cube_ind) {
  int false_lit = 0;
  int smallest_depth = 0;
  for (int lit : F[cube_ind]) {
    int var_ind = abs(lit) - 1;
    unsigned val = Var_state[var_ind].val;
    if (val == 2 || (val == 1) == (lit > 0)) continue;  // unassigned or true
    if (false_lit == 0 || Assgn_depth[var_ind] < smallest_depth) {
      false_lit = lit;
      smallest_depth = Assgn_depth[var_ind];
    }
  }
  if (false_lit == 0) {
    Cube_info[cube_ind].state = ACTIVE;
    return;
  }
  Cube_info[cube_ind].state = SATISFIED;
  State_lit[cube_ind] = -false_lit;
  assert(smallest_depth >= 0);
  Sat_cubes[smallest_depth].push_back(cube_ind);
  Red_cube_depth[cube_ind] = smallest_depth;
}
