// D-sequent records: installing, indexing and dropping the D-sequent of a
// cube, the state moves between ACTIVE, SATISFIED and REDUNDANT, and the
// D-sequents built from the states of neighbouring cubes.
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "engine/ExQuant.h"
#include "engine/clash_base.h"

// Lines of this file's failure reports: named alike in both report forms,
// or reached in one search or one form alone (the others are in the texts).
const int kStaleSeqLine = 133;

// Appends lit to out unless it is marked in the open generation of
// hash_table_lits; marks it.
static void add_unmarked_lit(CUBE &out, int lit, int num_vars) {
  int ind = lit_mark_index(lit, num_vars);
  if (hash_table_lits.marked(ind)) return;
  hash_table_lits.mark(ind);
  out.push_back(lit);
}

static void open_lit_generation() {
  hash_table_lits.change_marker();
  hash_table_lits.started_using();
}

// CNFL_RED is never assigned; where it could show up it counts as REDUNDANT.
static bool redundant_or_above(CubeState s) { return s >= REDUNDANT; }

void ExQuant::set_new_act_dseq(int cube_ind, const CUBE &dseq, bool update) {
  assert((curr_depth == -1) || (Cube_info[cube_ind].signal == 1));
  if (update) {
    Node &n = curr_node();
    assert(n.branch == RIGHT);
    // The branch variable may already be unassigned here: take the right
    // literal from the node, not from the variable's value.
    update_lit_presence(cube_ind, -left_lit(n), Act_dseqs[cube_ind], dseq);
  } else {
    add_lit_presence(cube_ind, dseq);
  }
  Act_dseqs[cube_ind] = dseq;
  count_new_dseq(dseq);
}

// The activities feed only the activity heuristics. lunsk+ takes its free
// variables from boundary points, so there only the X heuristic reads them;
// with any other, feeding them would be work without a reader.
bool ExQuant::lit_activity_read() const {
  if (yvar_dec_mode != YVAR_LIT_ACTIVITY3 && yvar_dec_mode != YVAR_LIT_ACTIVITY5) return false;
  return !local_search() || xvar_dec_mode == XVAR_LIT_ACTIVITY;
}

void ExQuant::count_new_dseq(const CUBE &dseq) {
  if (num_dseqs % 100000 == 0) {
    my_printf("number of D-sequents = %m\n", num_dseqs + 1);
    printf("   number of %s = ", engine_texts().ycubes);
    my_printf("%m\n", num_ycubes);
    fflush(stdout);
  }
  num_dseqs++;

  if (lit_activity_read()) {
    update_lit_activity(dseq);
    if (num_dseqs % 1000 == 0) decrease_lit_activity();
  }
}

void ExQuant::check_red_cube_in(int cube_ind, int lit, int depth, bool scores) {
  assert((curr_depth == -1) || (Cube_info[cube_ind].signal == 1));
  CubeInfo &info = Cube_info[cube_ind];
  if (info.state == ACTIVE && info.signal) {
    num_act_sgnl_cubes--;
    if (scores) decrease_sgnl_cube_scores(cube_ind);
  }
  info.state = REDUNDANT;
  State_lit[cube_ind] = lit;
  Red_cube_depth[cube_ind] = depth;
}

void ExQuant::check_sat_cube_in(int cube_ind, int lit) {
  CubeInfo &info = Cube_info[cube_ind];
  if (info.state == ACTIVE && info.signal) {
    num_act_sgnl_cubes--;
    decrease_sgnl_cube_scores(cube_ind);
  }
  info.state = SATISFIED;
  State_lit[cube_ind] = lit;
  Sat_cubes[curr_depth].push_back(cube_ind);
  Red_cube_depth[cube_ind] = curr_depth;
}

void ExQuant::check_red_cube_out(int cube_ind) {
  remove_lit_presence(cube_ind);
  Act_dseqs[cube_ind].clear();
}

void ExQuant::recover_active_cube(int cube_ind) {
  assert(cube_ind < (int) F.size());
  assert(cube_ind < (int) Act_dseqs.size());
  Act_dseqs[cube_ind].clear();
  CubeInfo &info = Cube_info[cube_ind];
  if (info.state == ACTIVE) return;
  if (info.signal) {
    num_act_sgnl_cubes++;
    increase_sgnl_cube_scores(cube_ind);
  }
  info.state = ACTIVE;
}

void ExQuant::find_candidate_red_cubes(std::vector<int> &out, const LitCubeSet &map) {
  out.clear();
  for (int c : map.items())
    if (Cube_info[c].state != ACTIVE) out.push_back(c);
}

void ExQuant::copy_lits(CUBE &out, const CUBE &dseq) {
  for (int lit : dseq) add_unmarked_lit(out, lit, num_vars);
}

void ExQuant::seq_gen_red_cube1(CUBE &out, int lit) {
  open_lit_generation();
  for (int p : lit_cubes(-lit)) {
    CubeState s = Cube_info[p].state;
    if (s == ACTIVE) continue;
    if (s == SATISFIED)
      add_unmarked_lit(out, State_lit[p], num_vars);
    else
      copy_lits(out, Act_dseqs[p]);
  }
  hash_table_lits.done_using();
}

// Clash counts of one cube against the cubes of an occurrence list. A long
// list of long cubes against a short cube is counted from the occurrence
// lists of the short cube's negated literals instead of reading every
// partner: hash_table_cubes marks the cubes met once, hash_table_cubes1
// those met again. Both ways count a repeated literal of a partner as often
// as it occurs, and a repeated literal of the base once.
class PartnerClashes {
 public:
  PartnerClashes(ExQuant &q, const CUBE &base, const std::vector<int> &partners)
      : base_(base, q.num_vars), by_lists_(cheaper_by_lists(q, base, partners)) {
    if (by_lists_) mark_by_lists(q, base);
  }
  ~PartnerClashes() {
    if (!by_lists_) return;
    hash_table_cubes.done_using();
    hash_table_cubes1.done_using();
  }
  PartnerClashes(const PartnerClashes &) = delete;
  PartnerClashes &operator=(const PartnerClashes &) = delete;

  // 0, 1, or 2 for two or more, as ClashBase::distance.
  int distance(ExQuant &q, int p) {
    if (!by_lists_) return base_.distance(q.F[p]);
    if (hash_table_cubes1.marked(p)) return 2;
    return hash_table_cubes.marked(p) ? 1 : 0;
  }

 private:
  static constexpr size_t kMaxListBase = 8;  // the repeat check below is quadratic
  static constexpr size_t kMinPartnerCost = 4;  // literals read per partner, at least
  static constexpr size_t kMinListPartners = 16;  // fewer do not pay for opening two generations

  static bool is_repeat(const CUBE &base, size_t i) {
    return std::find(base.begin(), base.begin() + i, base[i]) != base.begin() + i;
  }
  static bool cheaper_by_lists(ExQuant &q, const CUBE &base, const std::vector<int> &partners) {
    if (base.size() > kMaxListBase || partners.size() < kMinListPartners) return false;
    size_t cost = 0;
    for (int b : base) cost += q.lit_cubes(-b).size();
    return cost < kMinPartnerCost * partners.size();
  }
  static void mark_by_lists(ExQuant &q, const CUBE &base) {
    open_cube_generation(hash_table_cubes);
    open_cube_generation(hash_table_cubes1);
    for (size_t i = 0; i < base.size(); i++) {
      if (is_repeat(base, i)) continue;
      for (int p : q.lit_cubes(-base[i])) {
        if (hash_table_cubes.marked(p))
          hash_table_cubes1.mark(p);
        else
          hash_table_cubes.mark(p);
      }
    }
  }
  static void open_cube_generation(hsh_tbl &t) {
    t.change_marker();
    t.started_using();
  }

  ClashBase base_;
  const bool by_lists_;
};

void ExQuant::seq_gen_red_cube2(CUBE &out, int cube_ind, int lit) {
  open_lit_generation();
  const std::vector<int> &partners = lit_cubes(-lit);
  PartnerClashes clashes(*this, F[cube_ind], partners);
  for (int p : partners) {
    int dist = clashes.distance(*this, p);
    if (dist >= 2) continue;  // the resolvent on lit is a tautology
    assert(dist == 1);
    CubeState s = Cube_info[p].state;
    if (s == SATISFIED) {
      add_unmarked_lit(out, State_lit[p], num_vars);
    } else if (redundant_or_above(s)) {
      copy_lits(out, Act_dseqs[p]);
    } else {
      // An active partner leaves the cube unblocked: a D-sequent built
      // without it would be unjustified.
      failure_report("g2en_seqs", kStaleSeqLine, [&] { print_cube_state(p, true); });
    }
  }
  hash_table_lits.done_using();
}

void ExQuant::seq_gen_ecube(Node &n) {
  int count = (n.left_ecube >= 0 ? 1 : 0) + (n.right_ecube >= 0 ? 1 : 0);
  if (count == 0) return;
  assert(count != 2);
  num_hybrid_nodes++;

  bool right = n.left_ecube < 0;
  int ecube = right ? n.right_ecube : n.left_ecube;
  int lit = right ? -left_lit(n) : left_lit(n);
  if (!Cube_info[ecube].signal) return;

  CUBE &dseq = Dseq_buf;
  dseq.clear();
  seq_gen_red_cube2(dseq, ecube, lit);
  num_bwd_blocked_dseqs++;
  set_new_act_dseq(ecube, dseq, false);
  check_red_cube_in(ecube, lit, max_cube_recovery_depth(dseq), right);
}

void ExQuant::proc_cubes_sat_rbranch(Node &n, const CUBE &R, int red_depth) {
  // Under R (the left empty cube without the left literal) the right value
  // of the branch variable is forced, which satisfies every cube listed at
  // this depth.
  for (int s : Sat_cubes[curr_depth]) {
    if (s == n.left_ecube) continue;
    if (!Cube_info[s].signal) {
      Cube_info[s].state = ACTIVE;
      continue;
    }
    num_sat_cube_dseqs++;
    num_fcube_dseqs++;
    num_unsat_sat_dseqs++;
    set_new_act_dseq(s, R, false);
    check_red_cube_in(s, 0, red_depth, false);
  }
}

bool ExQuant::resolve(CUBE &out, const CUBE &A1, const CUBE &A2, int lit) {
  open_lit_generation();
  bool found = false;
  for (int b : A1) {
    if (b == lit) {
      found = true;
      continue;
    }
    hash_table_lits.mark(lit_mark_index(b, num_vars));
    out.push_back(b);
  }
  if (!found) {
    auto details = [&] {
      check_words("resolve failure!!\n");
      printf("resolving cube C1: ");
      print_cube1(A1, false);
      printf(" with cube C2: ");
      print_cube1(A2, true);
      printf("on variable %d\n", abs(lit));
      printf("literal %d is not in C1\n", lit);
      printf("gcount = %ld\n", (long) gcount);
      printf("F.size() = %d, init_ncubes = %d\n", (int) F.size(), init_ncubes);
    };
    failure_report(engine_texts().resolve_src, engine_texts().lines.resolve, details);
  }
  // A2 is not marked while it is copied: a repetition inside it stays.
  for (int b : A2)
    if (b != -lit && !hash_table_lits.marked(lit_mark_index(b, num_vars))) out.push_back(b);
  hash_table_lits.done_using();
  return true;
}

int64_t ExQuant::total_num_res_dseqs() const {
  return num_unsat_sat_dseqs + num_sat_unsat_dseqs + num_sat_sat_dseqs;
}

int64_t ExQuant::num_blocked_cube_dseqs() const { return num_fwd_blocked_dseqs + num_bwd_blocked_dseqs; }
