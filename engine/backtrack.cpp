// Closing the branches of a node: deciding whether its right branch needs a
// search, flipping it, and the end of branch processing (join and removal).
#include <cassert>
#include <cstdio>

#include "engine/ExQuant.h"

// The right branch of a node is over: media cubes satisfied there become
// active again and the variable is freed; the node waits for BPE.
static AlgState end_right_branch(ExQuant &q, Node &n) {
  q.recover_sat_media_cubes();
  q.unassign_var(n);
  return BPE;
}

// Queues the right value of a decision node and moves the node to its right
// branch, where propagation assigns it without a new node.
static void start_right_branch(ExQuant &q, Node &n) {
  q.init_queue_dec_assgn(n);
  q.flip_branch(n);
  // Mode 1 marks the second value of an existing node; queue_decision uses mode 0 for a new
  // decision, and a conflict that flips a node uses mode 2.
  q.bcp_mode = 1;
}

AlgState ExQuant::backtrack_state_xvar() {
  assert(curr_depth >= 0);
  Node &n = curr_node();
  // A node is closed in two visits: on the left branch it is flipped, on the right branch it is
  // only released for BPE.
  if (n.branch == RIGHT) return end_right_branch(*this, n);
  if (update_dseqs_cubes(n)) {
    start_right_branch(*this, n);
    return BCP;
  }
  // No signal cube needs the right branch, so it is not searched: the node is marked RIGHT with
  // its variable free and goes straight to BPE.
  recover_sat_sgnl_cubes(Sat_cubes[curr_depth]);
  Sat_cubes[curr_depth].clear();
  flip_branch(n);
  return BPE;
}

AlgState ExQuant::backtrack_state_yvar() {
  if (curr_depth < 0)
    failure_report("ebacktrack", engine_texts().lines.empty_path,
                   [&] { printf("curr_depth = %d\n", curr_depth); });
  Node &n = curr_node();
  if (n.branch == RIGHT) return end_right_branch(*this, n);
  // On a Y node this reports a failure if a signal cube is still active or an X variable is still
  // assigned, so it has to run before update_dseqs_cubes makes cubes active again.
  update_var_mode();
  if (!update_dseqs_cubes(n)) {
    recover_sat_sgnl_cubes(Sat_cubes[curr_depth]);
    // The call above skipped Y-cubes because they carry no signal flag; this one restores them and
    // also empties the list.
    update_sat_ycubes(Sat_cubes[curr_depth]);
    flip_branch(n);
    return BPE;
  }
  start_right_branch(*this, n);
  // Backtracking can free Y variables that stand before the kept scan position. scan_yvars returns
  // to position 0 only if it finds nothing free from there on, so a stale start could pass them
  // over.
  yvar_scan_start = 0;
  return BCP;
}

// Returns true if the right branch must be searched, which is when at least one signal cube has a
// D-sequent that depends on the node's variable. Cubes without the signal flag are reset and never
// force a search.
bool ExQuant::update_dseqs_cubes(Node &n) {
  recover_sat_media_cubes();
  std::vector<int> others;
  form_left_red_cubes(n, others);
  for (int c : others) reset_unjoined_cube(c);
  std::vector<int> &left = Left_red_cubes[curr_depth];
  if (left.empty()) return false;
  recover_active_cubes1(left, lit_cubes(left_lit(n)));
  update_sat_ycubes(Sat_cubes[curr_depth]);
  return true;
}

// Splits the cubes listed under the node's current literal: signal cubes go to Left_red_cubes with
// their left D-sequent saved, the rest to others. The left list is cleared first because it is
// kept per depth and may hold cubes of an earlier node.
void ExQuant::form_left_red_cubes(Node &n, std::vector<int> &others) {
  std::vector<int> &left = Left_red_cubes[curr_depth];
  left.clear();
  for (int cube_ind : seqs_to_check(curr_lit(n)).items()) {
    assert(Cube_info[cube_ind].state != ACTIVE);
    if (!Cube_info[cube_ind].signal) {
      others.push_back(cube_ind);
      continue;
    }
    if (!contains_var(Act_dseqs[cube_ind], n.var))
      failure_report("f1lip_var", engine_texts().lines.left_dseq, [&] {
        check_words("assertion failure\n");
        printf("sequent of cube %d is in Seqs_to_check[%d]\n", cube_ind, n.var - 1);
        printf("but D-sequent: ");
        print_dseq2(Act_dseqs[cube_ind], cube_ind);
        printf("does not depend on variable %d\n", n.var);
        printf("gcount = %ld\n", static_cast<long>(gcount));
      });
    left.push_back(cube_ind);
    push_left_dseq(cube_ind, Act_dseqs[cube_ind], n.var);
  }
}

void ExQuant::recover_active_cubes1(std::vector<int> &cubes, const std::vector<int> &partners) {
  hash_table_cubes1.change_marker();
  hash_table_cubes1.started_using();
  // The marks on the cubes with the left literal serve both calls ending in 1 below, so the table
  // is released only after the second of them.
  for (int c : partners) hash_table_cubes1.mark(c);
  for (int cube_ind : cubes) {
    assert(Cube_info[cube_ind].signal);
    if (Cube_info[cube_ind].state == ACTIVE)
      failure_report("ebacktrack", engine_texts().lines.active_partner, [&] {
        check_words("assertion failure!!\n");
        printf("gcount = %ld\n", static_cast<long>(gcount));
        printf("cube number %d is active\n", cube_ind);
        print_cube(cube_ind);
        print_sgnl_status(cube_ind, true, 0);
        print_Assgns_cut(F[cube_ind]);
        printf("current node var is %d\n", curr_node().var);
      });
    check_red_cube_out(cube_ind);
    recover_active_cube(cube_ind);
  }
  std::vector<int> blocked;
  confirm_active_cubes1(cubes, blocked, curr_depth);
  check_for_new_red_cubes1(blocked);
  hash_table_cubes1.done_using();
}

void ExQuant::recover_sat_sgnl_cubes(std::vector<int> &cubes) {
  for (int c : cubes) {
    if (!Cube_info[c].signal) continue;
    if (Cube_info[c].state != SATISFIED)
      failure_report("ebacktrack", engine_texts().lines.unsat_sgnl_cube, [&] {
        check_words("assertion failure\n");
        printf("cube %d is not in state SATISFIED\n", c);
        print_cube_state(c, true);
        print_Assgns_cut(F[c]);
        print_sgnl_status(c, true, 0);
        printf("curr_depth = %d\n", curr_depth);
        printf("gcount = %ld\n", static_cast<long>(gcount));
      });
    recover_active_cube(c);
  }
  std::vector<int> blocked;
  // The whole list can be passed, since confirm_active_cubes itself skips cubes that are not
  // active signal cubes.
  confirm_active_cubes(cubes, blocked, curr_depth);
  check_for_new_red_cubes(blocked);
}

// Y-cubes are never signal cubes in kemvo, so they go back to ACTIVE without
// touching the signal counters.
void ExQuant::update_sat_ycubes(std::vector<int> &cubes) {
  for (int c : cubes) {
    if (Cube_info[c].type != Y_CUBE) continue;
    if (Cube_info[c].state != SATISFIED)
      failure_report("f1lip_var", engine_texts().lines.unsat_ycube, [&] {
        check_words("assertion failure\n");
        print_cube_state(c, true);
      });
    Cube_info[c].state = ACTIVE;
  }
  cubes.clear();
}

void ExQuant::finish_proc_sat_cubes() {
  std::vector<int> &sat = Sat_cubes[curr_depth];
  for (int c : sat) {
    if (Cube_info[c].type != Y_CUBE) continue;
    // lunsk+ lets Y-cubes be signal cubes.
    if (local_search() && Cube_info[c].signal) num_act_sgnl_cubes++;
    Cube_info[c].state = ACTIVE;
  }
  sat.clear();
}

void ExQuant::flip_branch(Node &n) {
  // Records where the right branch's cubes begin: with F.size() == 40 here, cubes 0 to 39 are
  // early and 40 onwards are late in new_late_cubes. A conflict cube that closes the left branch
  // is added before the flip, so it counts as early.
  Formula_size[n.var - 1] = static_cast<int>(F.size());
  unassign_var(n);
  n.branch = RIGHT;
}

void ExQuant::confirm_active_cubes(const std::vector<int> &cubes, std::vector<int> &out, int depth) {
  for (int c : cubes)
    if (Cube_info[c].state == ACTIVE && Cube_info[c].signal) confirm_cube(c, depth, out);
}

AlgState ExQuant::bpe_state(std::vector<int> &restored) {
  Node &n = curr_node();
  num_nonconfl_nodes++;
  // In this case the branches are not joined: the right conflict cube implies the left literal
  // once the node is gone, so propagation resumes one level up with that cube as the reason.
  if (check_spec_cond(n)) {
    if (verbose && engine_texts().trace_steps) printf("condition!!\n");
    finish_proc_sat_cubes();
    Impl_queue.clear();
    Impl_queue.push_back(n.right_ecube);
    Impl_queue.push_back(left_lit(n));
    bcp_mode = 3;
    // The queue is filled first because n refers to the node being deleted.
    delete_node(curr_depth);
    return BCP;
  }
  join_dseqs(n);
  finish_proc_sat_cubes();
  std::vector<int> late;
  new_late_cubes(n, restored, late);
  if (!late.empty()) {
    assert(n.right_ecube >= 0);
    make_cubes_red(n, late);
  }
  if (is_xvar(n.var)) seq_gen_ecube(n);
  delete_node(curr_depth);
  // From here curr_depth and the mode concern the parent node. The local search ends as soon as no
  // signal cube is active and no X variable is assigned, even if nodes remain on the path.
  if (local_search()) {
    update_var_mode();
    return yvar_mode ? FINISH : BACKTRACKING;
  }
  if (curr_depth == -1) return FINISH;
  update_var_mode();
  return BACKTRACKING;
}

bool ExQuant::check_spec_cond(Node &n) {
  const int e = n.right_ecube;
  if (e < 0 || !Cube_info[e].signal) return false;
  for (int c : lit_cubes(left_lit(n))) {
    if (Cube_info[c].signal) continue;
    // The right conflict cube holds the opposite literal, so these cubes already clash on n.var; a
    // distance of 1 means that is the only clash and the two can be resolved on it.
    if (distance(F[c], F[e]) == 1) return true;
  }
  return false;
}

void ExQuant::new_late_cubes(Node &n, const std::vector<int> &restored, std::vector<int> &out) {
  const int t = Formula_size[n.var - 1];
  for (int c : restored) {
    // Cubes restored by a conflict may have become redundant or satisfied since, so only those
    // still active matter.
    if (!Cube_info[c].signal || Cube_info[c].state != ACTIVE) continue;
    if (c < t)
      failure_report("b0pe", engine_texts().lines.early_active,
                     [&] { printf("a non-late cube  %d is active\n", c); });
    out.push_back(c);
  }
}

void ExQuant::make_cubes_red(Node &n, const std::vector<int> &cubes) {
  CUBE R;
  // R is the right conflict cube without the node's literal, so the D-sequents built from it no
  // longer depend on n.var. The call stays outside the assert because NDEBUG would remove it.
  bool ok = quick_res(R, F[n.right_ecube], -left_lit(n));
  assert(ok);
  const int depth = max_cube_recovery_depth(R);
  for (int cube_ind : cubes) {
    assert(Cube_info[cube_ind].state == ACTIVE);
    set_new_act_dseq(cube_ind, R, false);
    check_red_cube_in(cube_ind, 0, depth, true);
    num_fcube_dseqs++;
  }
}
