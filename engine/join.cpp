// Joining the D-sequents of the two branches of a node into D-sequents that
// no longer depend on the node's variable, so the node can be removed.
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "engine/ExQuant.h"
#include "engine/clash_base.h"
#include "formula/program_io.h"

// Lines of this file's failure reports: named alike in both report forms,
// or reached in one search or one form alone (the others are in the texts).
const int kSatUnsatRightLine = 130;

// One resolution on the branch variable, counted by the kind of variable;
// full is false for a right D-sequent that lacked the right literal.
static void count_branch_res(ExQuant &q, int var, bool full) {
  if (q.is_xvar(var))
    (full ? q.num_res_xvars : q.num_res_xvars1)++;
  else
    (full ? q.num_res_yvars : q.num_res_yvars1)++;
}

// Installs a joined D-sequent; the literal 0 in the cube's state marks a join.
static void install_joined(ExQuant &q, int cube_ind, const CUBE &dseq, bool update, bool scores) {
  q.set_new_act_dseq(cube_ind, dseq, update);
  q.check_red_cube_in(cube_ind, 0, q.max_cube_recovery_depth(dseq), scores);
}

// The common end of the joins with a satisfied left branch: the left cubes
// are done, and cubes that became redundant late are processed.
static void end_join(ExQuant &q, Node &n, std::vector<int> &left) {
  left.clear();
  hash_table_cubes.done_using();
  std::vector<int> late;
  q.compute_late_cubes(n, late);
  q.proc_late_cubes(n, late);
}

static void print_gcount() { printf("gcount = %ld\n", static_cast<long>(gcount)); }

// A D-sequent that should contain the branch literal lit does not.
// words: printf of the literal and the cube.
[[noreturn]] static void report_missing_lit(ExQuant &q, const char *src, int line, int lit, int cube_ind,
                                            const char *words) {
  failure_report(src, line, [&] {
    check_words("assertion failure\n");
    printf(words, lit, cube_ind);
    q.print_dseq2(q.Act_dseqs[cube_ind], cube_ind);
    q.print_cube(cube_ind);
    q.print_Assgns_cut(q.F[cube_ind]);
    print_gcount();
  });
}

void ExQuant::reset_unjoined_cube(int cube_ind) {
  if (Cube_info[cube_ind].state == REDUNDANT) check_red_cube_out(cube_ind);
  set_correct_cube_state(cube_ind);
}

void ExQuant::join_dseqs(Node &n) {
  if (n.left_ecube >= 0) {
    assert((n.left_ecube < 0) || (n.right_ecube < 0));
    join_unsat_sat(n);
  } else if (n.right_ecube < 0) {
    join_sat_sat(n);
  } else {
    std::vector<int> out;
    join_sat_unsat(n, out);
    check_for_new_red_cubes(out);
  }
}

// Every resolvent of a join_unsat_sat starts with the left empty cube C
// without its branch literal L: that part is built, marked in
// hash_table_aux and given its recovery depth once per join. False if L is
// not in C.
static bool open_res_base(ExQuant &q, const CUBE &C, int L, int &depth) {
  CUBE &base = q.Res_base;
  base.clear();
  const bool has_lit = quick_res(base, C, L);
  hash_table_aux.change_marker();
  hash_table_aux.started_using();
  for (int b : base) hash_table_aux.mark(lit_mark_index(b, q.num_vars));
  depth = q.max_cube_recovery_depth(base);
  return has_lit;
}

// The tables a join walk reads and writes, as plain pointers: stores through
// them would otherwise force the tables' fields to be read again at every
// literal.
struct JoinWalk {
  int *var_marks;         // hash_table_lits, by variable
  int var_marker;
  const int *base_marks;  // hash_table_aux, by literal
  int base_marker;
  const int *assgn_depth;
  int num_vars;

  explicit JoinWalk(ExQuant &q)
      : var_marks(hash_table_lits.Marks.data()),
        var_marker(hash_table_lits.marker),
        base_marks(hash_table_aux.Marks.data()),
        base_marker(hash_table_aux.marker),
        assgn_depth(q.Assgn_depth.data()),
        num_vars(q.num_vars) {}

  // A variable of the new D-sequent: the depth.
  void take(int var_ind, int &depth) const {
    if (assgn_depth[var_ind] > depth) depth = assgn_depth[var_ind];
  }
};

// D becomes what resolve(D, C, old, L) builds, in one walk over old that
// also marks old's variables in a new generation of hash_table_lits (for
// the literal index) and raises depth to D's recovery depth. False if old
// lacks R = -L; the generation stays open either way.
static bool resolve_on_base(ExQuant &q, CUBE &D, const CUBE &old, int R, int &depth) {
  const size_t base_size = q.Res_base.size();
  D.resize(base_size + old.size());  // the longest D; cut to size below
  std::copy(q.Res_base.begin(), q.Res_base.end(), D.begin());
  hash_table_lits.change_marker();
  hash_table_lits.started_using();
  const JoinWalk w(q);
  int *out = D.data() + base_size;
  int max_depth = depth;
  bool found = false;
  for (int b : old) {
    const int var_ind = abs(b) - 1;
    w.var_marks[var_ind] = w.var_marker;
    if (b == R) {
      found = true;
      continue;
    }
    if (w.base_marks[lit_mark_index(b, w.num_vars)] == w.base_marker) continue;
    *out++ = b;
    w.take(var_ind, max_depth);
  }
  D.resize(out - D.data());
  depth = max_depth;
  return found;
}

// D becomes old without R, with its recovery depth; false if old lacks R.
static bool drop_lit(ExQuant &q, CUBE &D, const CUBE &old, int R, int &depth) {
  D.resize(old.size());
  const JoinWalk w(q);
  int *out = D.data();
  int max_depth = -1;
  bool found = false;
  for (int b : old) {
    if (b == R) {
      found = true;
      continue;
    }
    *out++ = b;
    w.take(abs(b) - 1, max_depth);
  }
  D.resize(out - D.data());
  depth = max_depth;
  return found;
}

// The literal index after resolve_on_base replaced old by D: R leaves, and
// only literals of the base whose variable is not in old come in (the
// update_lit_presence rule). Closes the generation of hash_table_lits.
static void update_presence_on_base(ExQuant &q, int cube_ind, int R) {
  q.seqs_to_check(R).erase(cube_ind);
  const JoinWalk w(q);
  for (int b : q.Res_base) {
    const int var_ind = abs(b) - 1;
    if (w.var_marks[var_ind] != w.var_marker) q.seqs_to_check(b).insert(cube_ind);
  }
  hash_table_lits.done_using();
}

// Installs D, whose literal index is already updated, as the joined
// D-sequent of cube_ind. D is copied, not swapped in: a swap would hand
// D's spare capacity to the cube and raise the peak memory.
static void install_resolvent(ExQuant &q, int cube_ind, const CUBE &D, int depth) {
  q.Act_dseqs[cube_ind] = D;
  q.count_new_dseq(D);
  q.check_red_cube_in(cube_ind, 0, depth, false);
}

void ExQuant::join_unsat_sat(Node &n) {
  const int L = left_lit(n), R = -L;
  const CUBE &C = F[n.left_ecube];
  hash_table_cubes.change_marker();
  hash_table_cubes.started_using();
  bool sat_marked = false;  // the cubes with R are marked at the first signal cube
  std::vector<int> &cands = Red_cands;
  find_candidate_red_cubes(cands, seqs_to_check(R));
  int base_depth;
  const bool base_ok = open_res_base(*this, C, L, base_depth);
  CUBE &D = Dseq_buf;
  for (int s : cands) {
    if (!Cube_info[s].signal) {
      reset_unjoined_cube(s);
      continue;
    }
    if (!sat_marked) {
      mark_sat_cubes(lit_cubes(R));
      sat_marked = true;
    }
    num_unsat_sat_dseqs++;
    int depth;
    if (hash_table_cubes.marked(s)) {
      if (!drop_lit(*this, D, Act_dseqs[s], R, depth))
        report_missing_lit(*this, "j1oin_unsat_sat", engine_texts().lines.unsat_sat_res, R, s,
                           engine_texts().missing_lit_words);
      seqs_to_check(R).erase(s);
      num_sat_cube_dseqs++;
    } else {
      depth = base_depth;
      const bool found = resolve_on_base(*this, D, Act_dseqs[s], R, depth);
      if (!found) {
        hash_table_lits.done_using();
        failure_report("j1oin_unsat_sat", engine_texts().lines.unsat_sat_lit, [&] {
          check_words("assertion failure!!!\n");
          printf("active sequent for cube %d: ", s);
          print_dseq2(Act_dseqs[s], s);
          printf("does not contain literal %d\n", R);
          printf("Formula_size[%d]=%d\n", n.var - 1, Formula_size[n.var - 1]);
          print_cube_state(s, false);
          print_gcount();
        });
      }
      num_fcube_dseqs++;
      if (!base_ok) {
        hash_table_lits.done_using();
        hash_table_aux.done_using();
        resolve(D, C, Act_dseqs[s], L);  // reports the missing literal
      }
      update_presence_on_base(*this, s, R);
      count_branch_res(*this, n.var, true);
    }
    install_resolvent(*this, s, D, depth);
  }
  hash_table_aux.done_using();
  assert(base_ok);
  proc_cubes_sat_rbranch(n, Res_base, base_depth);
  hash_table_cubes.done_using();
}

void ExQuant::join_sat_unsat(Node &n, std::vector<int> &out) {
  const int L = left_lit(n);
  const CUBE &E = F[n.right_ecube];
  hash_table_cubes.change_marker();
  hash_table_cubes.started_using();
  mark_sat_cubes(lit_cubes(L));
  std::vector<int> &left = Left_red_cubes[curr_depth];
  CUBE &D = Dseq_buf;
  for (int cube_ind : left) {
    rem_old_left_dseqs(cube_ind, n.var);
    const CUBE &A = Left_dseqs[cube_ind].back();
    if (!Cube_info[cube_ind].signal) {
      reset_unjoined_cube(cube_ind);
      continue;
    }
    num_sat_unsat_dseqs++;
    const bool redundant = Cube_info[cube_ind].state == REDUNDANT;
    D.clear();
    bool scores = true;
    if (hash_table_cubes.marked(cube_ind)) {
      if (redundant)
        failure_report("j2oin_sat_unsat", engine_texts().lines.sat_unsat_left, [&] {
          check_words("assertion failure!!\n");
          printf("cube_ind = %d is redundant\n", cube_ind);
          print_gcount();
          printf("F.size() = %d\n", static_cast<int>(F.size()));
          print_sgnl_status(cube_ind, true, 0);
        });
      bool ok = quick_res(D, A, L);
      assert(ok);
      num_sat_cube_dseqs++;
    } else {
      if (!contains_lit(A, L)) {
        auto lines = [&] {
          printf("D-sequent for cube %d ", cube_ind);
          print_dseq2(A, cube_ind);
          printf("does not contain literal %d\n", L);
        };
        report_in_form("j2oin_sat_unsat", kSatUnsatRightLine, "res_sequents_right_ecube: assertion failure!!\n",
                       lines);
      }
      bool ok = resolve(D, A, E, L);
      assert(ok);
      count_branch_res(*this, n.var, true);
      if (redundant) {
        remove_lit_presence(cube_ind);
        scores = false;
      } else {
        out.push_back(cube_ind);
      }
      num_fcube_dseqs++;
    }
    install_joined(*this, cube_ind, D, false, scores);
    finish_update_left_dseqs(cube_ind);
  }
  end_join(*this, n, left);
  if (num_act_sgnl_cubes > 0) proc_missed_cubes(n);
}

void ExQuant::join_sat_sat(Node &n) {
  const int L = left_lit(n), R = -L;
  hash_table_cubes.change_marker();
  hash_table_cubes.started_using();
  mark_sat_cubes(lit_cubes(L));
  std::vector<int> &left = Left_red_cubes[curr_depth];
  CUBE &D = Dseq_buf;
  for (int cube_ind : left) {
    if (!Cube_info[cube_ind].signal) {
      reset_unjoined_cube(cube_ind);
      continue;
    }
    rem_old_left_dseqs(cube_ind, n.var);
    const CUBE &A = Left_dseqs[cube_ind].back();
    D.clear();
    if (hash_table_cubes.marked(cube_ind)) {
      if (Cube_info[cube_ind].state == REDUNDANT) {
        // Redundant since a shallower depth: that D-sequent outlives this node.
        if (Red_cube_depth[cube_ind] < curr_depth) continue;
        check_red_cube_out(cube_ind);
      }
      bool ok = quick_res(D, A, L);
      assert(ok);
      install_joined(*this, cube_ind, D, false, false);
      num_sat_cube_dseqs++;
    } else {
      const CUBE &B = Act_dseqs[cube_ind];
      const bool full = contains_lit(B, R);
      bool ok = resolve(D, A, B, L);
      assert(ok);
      count_branch_res(*this, n.var, full);
      install_joined(*this, cube_ind, D, true, false);
    }
    num_sat_sat_dseqs++;
    finish_update_left_dseqs(cube_ind);
  }
  end_join(*this, n, left);
}

// Entries above the one of var belong to nodes that were left without a join
// (removed by a conflict jump, or kept by join_sat_sat): they are stale.
void ExQuant::rem_old_left_dseqs(int cube_ind, int var) {
  CUBE &vars = Sat_vars[cube_ind];
  int top = static_cast<int>(vars.size()) - 1;
  while (top >= 0 && vars[top] != var) top--;
  if (top < 0)
    failure_report("j2oin_sat_unsat", engine_texts().lines.late_cube, [&] {
      printf(engine_texts().no_left_seq_words, cube_ind, var);
      printf(engine_texts().left_seqs_heading, cube_ind);
      print_dnf(Left_dseqs[cube_ind]);
      printf("Here are corresponding Sat_vars: ");
      print_int_list(vars);
      printf("\n");
    });
  vars.resize(top + 1);
  Left_dseqs[cube_ind].resize(top + 1);
}

void ExQuant::finish_update_left_dseqs(int cube_ind) {
  assert(!Left_dseqs[cube_ind].empty());
  Left_dseqs[cube_ind].pop_back();
  Sat_vars[cube_ind].pop_back();
}

void ExQuant::mark_sat_cubes(const std::vector<int> &cubes) {
  for (int c : cubes) hash_table_cubes.mark(c);
}

void ExQuant::compute_late_cubes(Node &n, std::vector<int> &out) {
  assert(n.left_ecube == -1);
  const int t = Formula_size[n.var - 1];
  std::vector<int> &cands = Red_cands;
  find_candidate_red_cubes(cands, seqs_to_check(-left_lit(n)));
  for (int c : cands) {
    if (!Cube_info[c].signal)
      reset_unjoined_cube(c);
    else if (c >= t)
      out.push_back(c);
  }
}

void ExQuant::proc_late_cubes(Node &n, const std::vector<int> &cubes) {
  const int R = -left_lit(n);
  CUBE &D = Dseq_buf;
  for (int c : cubes) {
    D.clear();
    if (!quick_res(D, Act_dseqs[c], R))
      report_missing_lit(*this, "j3oin_sat_sat", engine_texts().lines.sat_sat, R, c,
                         "failed to find literal %d in D-sequent of cube  number %d: ");
    install_joined(*this, c, D, true, false);
  }
  const int64_t processed = static_cast<int64_t>(cubes.size());
  if (n.right_ecube < 0) {
    assert(n.left_ecube == -1);
    num_sat_sat_dseqs += processed;
  } else {
    num_sat_unsat_dseqs += processed;
  }
}

// Late signal cubes still active are redundant under the right empty cube
// without its branch literal; the walk stops once all active ones are seen.
void ExQuant::proc_missed_cubes(Node &n) {
  CUBE P;
  quick_res(P, F[n.right_ecube], -left_lit(n));
  const int depth = max_cube_recovery_depth(P);
  const int t = Formula_size[n.var - 1];
  int count = num_act_sgnl_cubes;
  for (int c = static_cast<int>(F.size()) - 1;; c--) {
    if (c < t) {
      assert(count == 0);
      break;
    }
    if (Cube_info[c].state != ACTIVE || !Cube_info[c].signal) continue;
    if (c != n.right_ecube) {
      num_sat_unsat_dseqs++;
      num_fcube_dseqs++;
      set_new_act_dseq(c, P, false);
      check_red_cube_in(c, 0, depth, true);
      if (count == 1) break;
    }
    count--;
  }
}
