// Cube protection: every unassigned X literal of a protected cube keeps one
// active cube that resolves with it non-trivially. A literal that loses its
// protector and finds no other makes its cube blocked, hence redundant, which
// may unprotect further literals: the checks run as a worklist.
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "engine/ExQuant.h"
#include "engine/clash_base.h"
#include "formula/program_io.h"


// Records the D-sequent A of a cube found blocked at lit and makes it redundant.
static void install_blocked_dseq(ExQuant &q, int cube_ind, int lit, const CUBE &A, int red_depth) {
  q.num_fwd_blocked_dseqs++;
  q.set_new_act_dseq(cube_ind, A, false);
  q.check_red_cube_in(cube_ind, lit, red_depth, true);
}

void ExQuant::make_blocked_cube_red(int cube_ind, int lit, int red_depth) {
  CUBE A;
  seq_gen_red_cube1(A, lit);
  install_blocked_dseq(*this, cube_ind, lit, A, red_depth);
}

// protect_one_cube_lit with F[cube_ind] as the base of the clash counts, so
// that a caller protecting several literals marks the cube once.
static bool protect_lit(ExQuant &q, ClashBase &base, int cube_ind, int pos) {
  for (int c : q.lit_cubes(-q.F[cube_ind][pos])) {
    if (q.Cube_info[c].state != ACTIVE) continue;
    int dist = base.distance(q.F[c]);
    assert(dist > 0);
    if (dist == 1) {
      q.update_prot_cube_info(cube_ind, pos, c);
      return true;
    }
  }
  return false;
}

bool ExQuant::protect_one_cube_lit(int cube_ind, int pos) {
  ClashBase base(F[cube_ind], num_vars);
  return protect_lit(*this, base, cube_ind, pos);
}

bool ExQuant::fnd_ping_cubes(int cube_ind, int &lit) {
  const CUBE &C = F[cube_ind];
  ClashBase base(C, num_vars);
  for (int i = 0; i < (int) C.size(); i++) {
    if (!is_xvar(abs(C[i]))) continue;
    if (!protect_lit(*this, base, cube_ind, i)) {
      lit = C[i];
      return false;
    }
  }
  return true;
}

void ExQuant::update_prot_cube_info(int cube_ind, int pos, int prot) {
  Ping[cube_ind][pos] = prot;
  std::vector<int> &P = Ped[prot];
  P.push_back(cube_ind);
  P.push_back(pos);
  // Short lists are left alone: the test for repeats walks every partner of
  // prot, which only pays once Ped holds more than ten pairs.
  if (P.size() >= 21) squeeze_Ped(prot);
}

// The largest partner count a cube records; a larger count is kept as this
// bound, which still only ever understates the count.
const int64_t kMaxPartners = (1 << 30) - 1;

// The number of cubes that clash with F[prot], counted with repeats: the
// lengths of the occurrence lists of the complements of its literals.
static int64_t partner_count(ExQuant &q, int prot) {
  int64_t partners = 0;
  for (int lit : q.F[prot]) partners += q.lit_cubes(-lit).size();
  return partners;
}

// Keeps the first pair of each cube, in order.
static void drop_repeated_cubes(std::vector<int> &P) {
  hash_table_cubes.change_marker();
  hash_table_cubes.started_using();
  // Raw pointers: the stores below cannot then alias the table or the list.
  int *marks = hash_table_cubes.Marks.data();
  const int marker = hash_table_cubes.marker;
  int *in = P.data();
  const int *end = P.data() + (P.size() & ~size_t(1));
  // The pairs before the first repeat stay where they are: only marked.
  for (; in != end && marks[in[0]] != marker; in += 2) marks[in[0]] = marker;
  int *out = in;
  for (; in != end; in += 2) {
    if (marks[in[0]] == marker) continue;
    marks[in[0]] = marker;
    out[0] = in[0];
    out[1] = in[1];
    out += 2;
  }
  P.resize(out - P.data());
  hash_table_cubes.done_using();
}

// The squeeze test with a new partner count, and the squeeze when it is due.
// Kept out of line: squeeze_Ped's quick test then fits inline in its caller.
[[gnu::noinline]] static void recount_and_squeeze(ExQuant &q, int prot) {
  std::vector<int> &P = q.Ped[prot];
  const int64_t partners = partner_count(q, prot);
  q.Cube_info[prot].ped_partners = (unsigned) std::min(partners, kMaxPartners);
  if ((int64_t) P.size() >= 2 * partners) drop_repeated_cubes(P);
}

void ExQuant::squeeze_Ped(int prot) {
  // A cube clashes with prot in one variable only, so prot can protect it at
  // one position only: beyond twice the number of possible partners, Ped
  // holds repeats. The count only grows with F, so a list shorter than twice
  // the last count needs no new count.
  if (Ped[prot].size() >= 2 * (size_t) Cube_info[prot].ped_partners) recount_and_squeeze(*this, prot);
}

void ExQuant::extract_pair(int &cube_ind, int &pos, int prot) {
  std::vector<int> &P = Ped[prot];
  assert(P.size() >= 2);
  pos = P.back();
  P.pop_back();
  cube_ind = P.back();
  P.pop_back();
}

// The first cube of cands that clashes with F[cube_ind] in exactly one
// variable, whatever its state; -1 if there is none.
static int find_resolvable_cube(ClashBase &base, const ExQuant &q, const std::vector<int> &cands) {
  for (int c : cands)
    if (base.distance(q.F[c]) == 1) return c;
  return -1;
}

void ExQuant::form_init_prot_cubes() {
  int last = (int) F.size() - 1;
  CUBE &ping = Ping[last];
  ClashBase base(F[last], num_vars);
  for (int lit : F[last])
    ping.push_back(is_xvar(abs(lit)) ? find_resolvable_cube(base, *this, lit_cubes(-lit)) : -1);
}

bool ExQuant::assgn_init_prot_cubes() {
  if (verbose && engine_texts().trace_steps) {
    printf("assign_init_prot_cubes\n");
    printf("num_act_sgnl_cubes = %d\n", num_act_sgnl_cubes);
  }
  std::vector<int> B;
  for (int i = 0; i < (int) F.size(); i++) {
    if (Cube_info[i].state != ACTIVE) continue;
    int lit = 0;
    if (fnd_ping_cubes(i, lit)) continue;
    // Nothing is assigned yet: the cube is redundant in the whole space.
    install_blocked_dseq(*this, i, lit, CUBE(), -1);
    B.push_back(i);
  }
  check_for_new_red_cubes(B);
  init_prot_phase = false;
  num_init_blocked_dseqs = num_fwd_blocked_dseqs;
  return num_act_sgnl_cubes == 0;
}

// True when literal pos of cube_ind still needs a protector: the cube is
// kept protected, the literal is free and its recorded protector is gone.
static bool lost_protection(ExQuant &q, int cube_ind, int pos) {
  if (q.Cube_info[cube_ind].state != ACTIVE) return false;
  if (q.assigned(abs(q.F[cube_ind][pos]))) return false;
  if (!q.init_prot_phase && !q.Cube_info[cube_ind].signal) return false;
  int prot = q.Ping[cube_ind][pos];
  return prot < 0 || q.Cube_info[prot].state != ACTIVE;
}

// Consumes the pairs that prot protected; with skip_marked, the cubes
// marked in hash_table_cubes1 are left alone.
static void reprotect_pairs(ExQuant &q, std::vector<int> &W, int prot, bool skip_marked) {
  CUBE &A = q.Dseq_buf;
  while (!q.Ped[prot].empty()) {
    int c = 0, pos = 0;
    q.extract_pair(c, pos, prot);
    if (skip_marked && hash_table_cubes1.marked(c)) continue;
    if (!lost_protection(q, c, pos)) continue;
    if (q.protect_one_cube_lit(c, pos)) continue;
    int lit = q.F[c][pos];
    A.clear();
    q.seq_gen_red_cube1(A, lit);
    install_blocked_dseq(q, c, lit, A, q.max_cube_recovery_depth(A));
    W.push_back(c);
  }
}

void ExQuant::find_new_protection(std::vector<int> &W, int prot) { reprotect_pairs(*this, W, prot, false); }

void ExQuant::find_new_protection1(std::vector<int> &W, int prot) {
  if (!init_prot_phase && !Cube_info[prot].signal) return;
  reprotect_pairs(*this, W, prot, true);
}

void ExQuant::check_for_new_red_cubes(std::vector<int> &W) {
  while (!W.empty()) {
    int prot = W.back();
    W.pop_back();
    find_new_protection(W, prot);
  }
}

void ExQuant::check_for_new_red_cubes1(std::vector<int> &W) {
  while (!W.empty()) {
    int prot = W.back();
    W.pop_back();
    find_new_protection1(W, prot);
  }
}

// The protector search of recover_protection for one literal: candidates
// made inactive above depth stay inactive after the return to depth and only
// raise max_depth; the others are tried. Returns the protector or -1.
// The recorded protector needs no clash count: it was 1 when recorded, and
// cubes never change.
static int fnd_one_ping_cube1(ClashBase &base, const ExQuant &q, const std::vector<int> &cands, int depth,
                              int recorded, int &max_depth) {
  max_depth = -1;
  for (int c : cands) {
    if (q.Cube_info[c].state != ACTIVE && q.Red_cube_depth[c] < depth) {
      max_depth = std::max(max_depth, q.Red_cube_depth[c]);
      continue;
    }
    if (c == recorded) return c;
    int dist = base.distance(q.F[c]);
    assert(dist > 0);
    if (dist == 1) return c;
  }
  return -1;
}

bool ExQuant::recover_protection(int cube_ind, int depth, int &lit, int &red_depth) {
  if (!Cube_info[cube_ind].signal) return true;
  const CUBE &C = F[cube_ind];
  if (Ping[cube_ind].size() != C.size()) {
    failure_report("f1lip_var", engine_texts().lines.ping, [&] {
      check_words("assertion failure\n");
      printf("Wrong Ping[%d] for cube F[%d]\n", cube_ind, cube_ind);
      printf("C-> ");
      print_cube1(C, true);
      printf("Ping_cubes-> ");
      print_int_list(Ping[cube_ind]);
      printf("\n");
    });
  }
  red_depth = num_vars + 1;
  bool protected_all = true;
  ClashBase base(C, num_vars);
  const CUBE &ping = Ping[cube_ind];
  for (int i = 0; i < (int) C.size(); i++) {
    const VarState vs = Var_state[abs(C[i]) - 1];
    if (vs.val < 2 || !vs.xvar) continue;  // assigned, or a free variable
    const int recorded = ping[i];
    if (recorded == -1) {  // never had a protector
      lit = C[i];
      red_depth = -1;
      return false;
    }
    int max_depth = -1;
    int prot = fnd_one_ping_cube1(base, *this, lit_cubes(-C[i]), depth, recorded, max_depth);
    if (prot >= 0) {
      update_prot_cube_info(cube_ind, i, prot);
      continue;
    }
    // Blocked from max_depth on; the D-sequent takes the shallowest one.
    if (max_depth < red_depth) {
      red_depth = max_depth;
      lit = C[i];
    }
    protected_all = false;
  }
  return protected_all;
}

void ExQuant::confirm_active_cubes1(const std::vector<int> &cubes, std::vector<int> &R, int depth) {
  for (int c : cubes)
    if (Cube_info[c].state == ACTIVE && Cube_info[c].signal && !hash_table_cubes1.marked(c)) confirm_cube(c, depth, R);
}

void ExQuant::confirm_cube(int cube_ind, int depth, std::vector<int> &R) {
  int lit = 0, red_depth = 0;
  if (recover_protection(cube_ind, depth, lit, red_depth)) return;
  make_blocked_cube_red(cube_ind, lit, red_depth);
  R.push_back(cube_ind);
}
