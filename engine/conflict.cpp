// Conflict analysis: the conflict cube derived from an empty cube, the
// backjump it allows, and the records every new cube needs.
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "engine/ExQuant.h"
#include "formula/program_io.h"

// Lines of this file's failure reports: named alike in both report forms,
// or reached in one search or one form alone (the others are in the texts).
const int kNoLeftEcubeLine = 83;
const int kUnassignedVarLine = 229;

// Folds one cube used to build a conflict cube into the flags of the result:
// the shallowest signal depth, whether every source is noise, and (lunsk+)
// whether some source is primary.
static void fold_cube_flags(const ExQuant &q, int cube_ind, int &sgnl_cube_depth, bool &noise,
                            bool &prim) {
  const CubeInfo &info = q.Cube_info[cube_ind];
  if (info.signal && info.depth < sgnl_cube_depth) sgnl_cube_depth = info.depth;
  if (!q.Noise[cube_ind]) noise = false;
  if (info.prim) prim = true;
}

[[noreturn]] static void report_unassigned_var(ExQuant &q, const CUBE &E, int var) {
  auto details = [&] {
    printf("variable %d is not assigned\n", var);
    q.print_alg_state(false);
    printf("curr_depth = %d\n", q.curr_depth);
    printf("Empty cube-> ");
    q.print_cube1(E, true);
    q.print_Assgns_cut(E);
  };
  report_in_form("g1en_cnfl_cube", kUnassignedVarLine, "fnd_ecube_dpth: assertion failure\n", details);
}

[[noreturn]] static void report_no_left_ecube(const Node &n, int depth, int confl_jump_depth,
                                              int ecube_depth) {
  auto details = [&] {
    printf("n.left_ecube = %d\n", n.left_ecube);
    printf("depth = %d\n", depth);
    printf("confl_jump_depth = %d\n", confl_jump_depth);
    printf("empty_cube_depth %d\n", ecube_depth);
  };
  report_in_form("g1en_cnfl_cube", kNoLeftEcubeLine, "bcp_cnfl_state: assertion n.left_ecube >= 0 failed\n",
                 details);
}

// The jump must go above the current node: a conflict cube whose deepest
// variable is the current decision means the conflict was missed earlier.
[[noreturn]] static void report_bad_jump(ExQuant &q, const CUBE &E, int confl_jump_depth) {
  auto details = [&] {
    check_words("bcp_cnfl_state: assertion failed!!!\n");
    printf("explanation: curr_depth <= confl_jump_depth\n");
    printf("curr_depth = %d, confl_jump_depth = %d\n", q.curr_depth, confl_jump_depth);
    printf("Unit_ycubes-> ");
    print_int_list(q.Unit_ycubes, true);
    printf("\n");
    printf("E-> ");
    q.print_cube1(E, true);
    q.print_Assgns_cut(E);
    q.print_var_mode(0);
  };
  failure_report("bc1p_cnfl", engine_texts().lines.bad_jump, details);
}

int ExQuant::fnd_ecube_dpth(const CUBE &E) {
  int depth = -1;
  for (int lit : E) {
    int var = abs(lit);
    if (!assigned(var)) report_unassigned_var(*this, E, var);
    if (Assgn_depth[var - 1] > depth) depth = Assgn_depth[var - 1];
  }
  return depth;
}

// The literals of the conflict cube are counted per depth, so that its
// deepest literal is known after a resolution without a scan of the cube.
static int &depth_cnt(ExQuant &q, int lit) { return q.Ecube_depth_cnt[q.Assgn_depth[abs(lit) - 1] + 1]; }

// The depth of E after a resolution that removed one literal no deeper than
// b and appended E[first_new..].
static int depth_after_res(ExQuant &q, const CUBE &E, size_t first_new, int b) {
  int added = -1;
  for (size_t i = first_new; i < E.size(); i++) {
    const int var = abs(E[i]);
    if (!q.assigned(var)) return q.fnd_ecube_dpth(E);  // reports the variable
    depth_cnt(q, E[i])++;
    added = std::max(added, q.Assgn_depth[var - 1]);
  }
  while (b > -1 && q.Ecube_depth_cnt[b + 1] == 0) b--;
  return std::max(b, added);
}

int ExQuant::fnd_cnfl_jmp_dpth(int depth) {
  for (int t = depth; t >= 0; t--)
    if (Tree_path[t].left_ecube < 0) return t;
  return -1;
}

void ExQuant::gen_cnfl_cube(CUBE &E, int &confl_jump_depth, int &sgnl_cube_depth, bool &noise,
                            bool &prim) {
  noise = true;
  prim = false;
  sgnl_cube_depth = num_vars + 1;
  assert(empty_cube_index >= 0);
  assert(curr_depth >= 0);
  assert(Cube_info[empty_cube_index].state != REDUNDANT);

  confl_jump_depth = fnd_cnfl_jmp_dpth(curr_depth);
  E = F[empty_cube_index];
  int b = fnd_ecube_dpth(E);
  for (int lit : E) depth_cnt(*this, lit)++;
  fold_cube_flags(*this, empty_cube_index, sgnl_cube_depth, noise, prim);

  // Variables of E, so that resolution appends each variable once.
  hash_table_lits.change_marker();
  hash_table_lits.started_using();
  for (int lit : E) hash_table_lits.mark(abs(lit) - 1);

  for (int t = curr_depth;; t--) {
    if (b < t) continue;
    if (t == confl_jump_depth) break;
    num_resolutions++;
    const Node &n = Tree_path[t];
    if (n.left_ecube < 0) report_no_left_ecube(n, t, confl_jump_depth, b);
    assert(Cube_info[n.left_ecube].state != REDUNDANT);
    const CUBE &C = F[n.left_ecube];
    fold_cube_flags(*this, n.left_ecube, sgnl_cube_depth, noise, prim);
    int left_lit = ExQuant::left_lit(n);
    assert(contains_lit(C,left_lit));
    remove_lit(E, -left_lit, engine_texts().lines.remove_lit);
    depth_cnt(*this, -left_lit)--;
    const size_t first_new = E.size();
    add_new_lits(E, C, left_lit);
    b = depth_after_res(*this, E, first_new, b);
    if (b < confl_jump_depth) confl_jump_depth = fnd_cnfl_jmp_dpth(b);
  }
  hash_table_lits.done_using();
  for (int lit : E) depth_cnt(*this, lit) = 0;
}

AlgState ExQuant::bcp_cnfl_state(std::vector<int> &restored) {
  restored.clear();
  CUBE &E = Cnfl_cube;
  int confl_jump_depth, sgnl_cube_depth;
  bool noise, prim;
  gen_cnfl_cube(E, confl_jump_depth, sgnl_cube_depth, noise, prim);
  if (curr_depth <= confl_jump_depth) report_bad_jump(*this, E, confl_jump_depth);

  CUBE &undone = Undone_lits;
  undone.clear();
  do {
    Node &n = curr_node();
    undo_red_cubes(n, restored);
    recover_sat_cubes(restored);
    add_unassgn_literal(undone, n);
    drop_node(curr_depth);
    if (local_search()) assert(curr_depth >= 0);
  } while (curr_depth > confl_jump_depth);

  add_cube(E, sgnl_cube_depth, noise, prim);
  if (curr_depth == -1) return FINISH;

  // Not kept between conflicts: it can be long, and conflicts are few.
  std::vector<int> cands;
  add_cubes_to_protect(cands, undone);
  Node &n = curr_node();
  int k = static_cast<int>(F.size()) - 1;
  if (n.branch == RIGHT) {
    n.right_ecube = k;
  } else {
    assert(n.left_ecube < 0);
    n.left_ecube = k;
  }
  if (!is_xvar(n.var)) yvar_mode = true;

  if (n.branch == RIGHT) {
    // Both branches are refuted: the node waits for BPE with its variable free.
    undo_red_cubes(n, restored);
    recover_sat_cubes(restored);
    unassign_var(n);
    add_array(cands, restored);
    recover_prot_cubes(n, cands, confl_jump_depth);
    return BPE;
  }
  update_vars_cubes(n, restored);
  init_queue_impl_assgn(n, k);
  flip_branch(n);
  bcp_mode = 2;  // E may be a signal cube: its implication records signal cubes
  add_array(cands, restored);
  recover_prot_cubes(cands, confl_jump_depth);
  yvar_scan_start = 0;
  return BCP;
}

// ---- the records of a new cube ----

// A derived cube has to be proved redundant (is a signal cube) wherever the
// shallowest signal cube it came from is one; Y-cubes go to the result.
static void give_sgnl_status(ExQuant &q, CubeInfo &info, int cube_ind, int sgnl_cube_depth) {
  if (q.curr_depth < sgnl_cube_depth || info.type == Y_CUBE) return;
  info.signal = 1;
  q.num_sgnl_cubes++;
  if (q.num_sgnl_cubes > q.max_num_sgnl_cubes) q.max_num_sgnl_cubes = q.num_sgnl_cubes;
  if (sgnl_cube_depth >= 0) q.Sgnl_cubes_at_depth[sgnl_cube_depth].push_back(cube_ind);
}

// lunsk+: a cube derived from a primary cube becomes a target of the outer
// loop itself, unless it is a Y-cube. Its signal status in the local search
// is that of any derived cube: a status that outlived the node it came from
// would keep a stale depth, and cubes derived from it later would miss the
// status they need.
static void give_prim_status(ExQuant &q, CubeInfo &info, int cube_ind) {
  if (info.type == Y_CUBE) return;
  q.New_prim_cubes.insert(cube_ind);
  info.prim = 1;
}

void ExQuant::add_cube(const CUBE &C, int sgnl_cube_depth, bool noise, bool prim) {
  int k = static_cast<int>(F.size());
  F.push_back(C);
  for (int lit : F[k]) lit_cubes(lit).push_back(k);

  CubeInfo info;
  info.state = ACTIVE;
  info.depth = sgnl_cube_depth;
  info.type = cube_type(F[k]);
  if (info.type == Y_CUBE) {
    num_ycubes++;
    if (!noise) num_req_ycubes++;
  }
  Noise.push_back(noise ? 1 : 0);
  if (local_search() && prim) give_prim_status(*this, info, k);
  give_sgnl_status(*this, info, k, sgnl_cube_depth);

  State_lit.push_back(0);
  Cube_info.push_back(info);
  note_unit_cand(k);
  Act_dseqs.emplace_back();
  Sat_vars.emplace_back();
  if (info.signal) {
    num_act_sgnl_cubes++;
    increase_sgnl_cube_scores(k);
  }
  Left_dseqs.emplace_back();
  Red_cube_depth.push_back(-1);
  Ping.emplace_back();
  Ped.emplace_back();
  hash_table_cubes.add_elem();
  hash_table_cubes1.add_elem();
  form_init_prot_cubes();
  Last_cnfl_cubes.push_back(k);
}

// ---- giving back the cube states of an undone node ----

void ExQuant::undo_red_cubes(Node &n, std::vector<int> &restored) {
  std::vector<int> cubes;
  find_candidate_red_cubes(cubes, seqs_to_check(curr_lit(n)));
  for (int cube_ind : cubes) {
    assert(Cube_info[cube_ind].state != ACTIVE);
    remove_lit_presence(cube_ind);
    recover_active_cube(cube_ind);
    restored.push_back(cube_ind);
  }
}

void ExQuant::recover_sat_cubes(std::vector<int> &restored) {
  std::vector<int> &sat = Sat_cubes[curr_depth];
  for (int cube_ind : sat) {
    if (Cube_info[cube_ind].state == ACTIVE) continue;
    assert(Cube_info[cube_ind].state == SATISFIED);
    recover_active_cube(cube_ind);
    restored.push_back(cube_ind);
  }
  sat.clear();
}

void ExQuant::add_unassgn_literal(CUBE &lits, Node &n) {
  int val = Var_state[n.var - 1].val;
  assert(val != 2);
  lits.push_back(val == 1 ? n.var : -n.var);
}

void ExQuant::find_red_cubes_to_update(Node &n, std::vector<int> &out) {
  assert(n.branch == LEFT);
  for (int cube_ind : seqs_to_check(curr_lit(n)).items()) {
    assert(Cube_info[cube_ind].state != ACTIVE);
    assert(contains_var(Act_dseqs[cube_ind],n.var));
    out.push_back(cube_ind);
  }
}

void ExQuant::recover_active_cubes(const std::vector<int> &cubes, std::vector<int> &restored) {
  for (int cube_ind : cubes) {
    assert(Cube_info[cube_ind].state != ACTIVE);
    check_red_cube_out(cube_ind);
    recover_active_cube(cube_ind);
    restored.push_back(cube_ind);
  }
}

void ExQuant::update_vars_cubes(Node &n, std::vector<int> &restored) {
  std::vector<int> cubes;
  find_red_cubes_to_update(n, cubes);
  recover_active_cubes(cubes, restored);
  recover_sat_cubes(restored);
}

void ExQuant::init_queue_impl_assgn(Node &n, int cube_ind) {
  int val = Var_state[n.var - 1].val;
  assert(val == n.lval);
  Impl_queue.clear();
  Impl_queue.push_back(cube_ind);
  Impl_queue.push_back(-left_lit(n));
}

// ---- protection after a jump ----

void ExQuant::add_cubes_to_protect(std::vector<int> &cands, const CUBE &lits) {
  hash_table_cubes.change_marker();
  hash_table_cubes.started_using();
  for (int cube_ind : cands) hash_table_cubes.mark(cube_ind);
  for (int lit : lits) add_unmarked_cubes(cands, lit_cubes(lit));
  hash_table_cubes.done_using();
}

void ExQuant::recover_prot_cubes(std::vector<int> &cands, int depth) {
  std::vector<int> &blocked = Blocked_buf;
  blocked.clear();
  confirm_active_cubes(cands, blocked, depth);
  check_for_new_red_cubes(blocked);
}

// The cubes that contain the left literal of n are left to the join of the
// node's two branches.
void ExQuant::recover_prot_cubes(Node &n, std::vector<int> &cands, int depth) {
  assert(n.branch == RIGHT);
  hash_table_cubes1.change_marker();
  hash_table_cubes1.started_using();
  for (int cube_ind : lit_cubes(left_lit(n))) hash_table_cubes1.mark(cube_ind);
  std::vector<int> &blocked = Blocked_buf;
  blocked.clear();
  confirm_active_cubes1(cands, blocked, depth);
  check_for_new_red_cubes1(blocked);
  hash_table_cubes1.done_using();
}
