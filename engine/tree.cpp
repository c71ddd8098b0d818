// The search path: nodes, the assignments they carry, the index from literals
// to the D-sequents that contain them, and the literal activity scores.
#include <cassert>
#include <cstdlib>

#include "engine/ExQuant.h"

// Whether the node that assigned var is still on the path (a flipped node
// keeps its depth while its variable waits for the right value).
static bool node_on_path(const ExQuant &q, int var) {
  const int d = q.Assgn_depth[var - 1];
  return d >= 0 && d < static_cast<int>(q.Tree_path.size()) && q.Tree_path[d].var == var;
}

// Left D-sequents of nodes that a conflict jump removed are never joined:
// dropping them from the top before each push keeps a stack as deep as the
// path instead of growing with the length of the run. The top entry for var
// is returned for the caller to fill; it reuses the storage of a dropped
// D-sequent when there is one, which spares an allocation per push.
static CUBE &push_left_slot(ExQuant &q, int cube_ind, int var) {
  CUBE &vars = q.Sat_vars[cube_ind];
  DNF &dseqs = q.Left_dseqs[cube_ind];
  size_t live = vars.size();
  while (live > 0 && !node_on_path(q, vars[live - 1])) live--;
  if (live == vars.size()) {
    vars.push_back(var);
    dseqs.emplace_back();
  } else {
    vars.resize(live + 1);
    dseqs.resize(live + 1);
    vars[live] = var;
  }
  return dseqs.back();
}

// An implied node starts on its right branch; its left branch, the literal
// left, would satisfy the cubes that contain -left. Each active signal cube
// among them gets the one-literal left D-sequent (left) at once. With
// give_sgnl (the implying cube is a signal cube) the same walk makes the
// other active cubes signal cubes of depth, as add_bcp_sgnl_cubes would
// after it; those get no left D-sequent. A cube with a repeated literal is
// listed twice in adjacent places, so made catches its second entry.
static void record_left_dseqs(ExQuant &q, int left, int var, bool give_sgnl, int depth) {
  int made = -1;  // the last cube made a signal cube here
  for (int c : q.lit_cubes(-left)) {
    const CubeInfo &info = q.Cube_info[c];
    if (info.state != ACTIVE || c == made) continue;
    if (info.signal) {
      push_left_slot(q, c, var).assign(1, left);
    } else if (give_sgnl) {
      q.make_bcp_sgnl_cube(c, depth);
      made = c;
    }
  }
}

void ExQuant::push_left_dseq(int cube_ind, const CUBE &dseq, int var) { push_left_slot(*this, cube_ind, var) = dseq; }

void ExQuant::create_node(int cube_ind, int lit) {
  const int v = abs(lit);
  Var_state[v - 1].val = lit > 0 ? 1 : 0;
  Assgn_depth[v - 1] = curr_depth + 1;
  Node n;
  n.var = v;
  if (cube_ind < 0) {
    n.branch = LEFT;
    n.lval = lit > 0;
  } else {
    n.branch = RIGHT;
    n.lval = lit < 0;
    n.left_ecube = cube_ind;
    // One walk for the left D-sequents and the new signal cubes: cubes that
    // become signal cubes here get no left D-sequent.
    record_left_dseqs(*this, -lit, v, Cube_info[cube_ind].signal, curr_depth + 1);
    Formula_size[v - 1] = static_cast<int>(F.size());
  }
  Tree_path.push_back(n);
  curr_depth++;
}

void ExQuant::make_node_assgn(int assgn) {
  Node &n = curr_node();
  assert(n.branch == RIGHT);
  assert(n.var == abs(assgn));
  Var_state[n.var - 1].val = assgn > 0 ? 1 : 0;
}

void ExQuant::unassign_var(int depth) { unassign_var(Tree_path[depth]); }

void ExQuant::unassign_var(Node &n) {
  VarState &vs = Var_state[n.var - 1];
  vs.val = 2;
  if (vs.xvar)
    num_assgn_xvars--;
  else
    num_assgn_yvars--;
}

void ExQuant::delete_node(int &depth) {
  revoke_sgnl_status();
  Tree_path.pop_back();
  Sgnl_cubes_at_depth[depth].clear();
  depth--;
}

void ExQuant::drop_node(int &depth) {
  unassign_var(depth);
  delete_node(depth);
}

bool ExQuant::yvar_node(int depth) { return !is_xvar(Tree_path[depth].var); }

void ExQuant::init_queue_dec_assgn(Node &n) {
  const int val = Var_state[n.var - 1].val;
  assert(val == n.lval);
  Impl_queue.clear();
  Impl_queue.push_back(-1);
  Impl_queue.push_back(-left_lit(n));
}

void ExQuant::add_dseqs_dec_node(int assgn) {
  const CUBE dseq{assgn};
  const std::vector<int> &sat = Sat_cubes[curr_depth];
  for (size_t i = 0; i < sat.size(); i++) {
    const int c = sat[i];
    if (!Cube_info[c].signal) continue;
    num_expl_left_dseqs++;
    set_new_act_dseq(c, dseq, false);
  }
}

void ExQuant::add_lit_presence(int cube_ind, const CUBE &dseq) {
  for (int lit : dseq) seqs_to_check(lit).insert(cube_ind);
}

void ExQuant::remove_lit_presence(int cube_ind) {
  for (int lit : Act_dseqs[cube_ind]) seqs_to_check(lit).erase(cube_ind);
}

void ExQuant::update_lit_presence(int cube_ind, int lit, const CUBE &old_dseq, const CUBE &new_dseq) {
  seqs_to_check(lit).erase(cube_ind);
  hash_table_lits.change_marker();
  hash_table_lits.started_using();
  for (int l : old_dseq) hash_table_lits.mark(abs(l) - 1);
  for (int l : new_dseq) {
    if (!hash_table_lits.marked(abs(l) - 1)) seqs_to_check(l).insert(cube_ind);
  }
  hash_table_lits.done_using();
}

void ExQuant::update_lit_activity(const CUBE &lits) {
  // The array is picked by sign without a branch: signs come in no pattern.
  int *const by_sign[2] = {Lit_activity1.data(), Lit_activity0.data()};
  for (int l : lits) by_sign[l < 0][abs(l) - 1]++;
}

// One array after the other: plain loops the compiler turns into vector shifts.
void ExQuant::decrease_lit_activity() {
  for (int &a : Lit_activity0) a >>= 1;
  for (int &a : Lit_activity1) a >>= 1;
}

int ExQuant::max_cube_recovery_depth(const CUBE &lits) {
  int depth = -1;
  for (int l : lits) {
    const int d = Assgn_depth[abs(l) - 1];
    if (d > depth) depth = d;
  }
  return depth;
}
