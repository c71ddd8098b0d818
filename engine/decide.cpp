// Decision making: the mode of the search (Y variables first, then X), the
// hand-over of unit cubes to propagation and the decision heuristics.
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "engine/ExQuant.h"
#include "formula/program_io.h"

// Lines of this file's failure reports: named alike in both report forms,
// or reached in one search or one form alone (the others are in the texts).
const int kActSgnlLeftLine = 44;
const int kNoXvarLine = 81;
const int kNoActSgnlCubeLine = 157;
const int kNoPropagLitLine = 57;
const int kXvarModeLine = 51;
const int kYvarModeLine = 83;

namespace {

// Scan bounds of the activity heuristics: further candidates in a row that
// may fail to beat the best before the scan gives up.
const int kUnbounded = -1;
const int kXvarPatience = 100;
const int kYvarPatience = 20;

// The best candidate of one scan over a list of variables.
struct Choice {
  int var = 0;  // 0: no candidate
  int64_t score = -1;
  int first_free = -1;  // position of the first unassigned variable met
};

// Scans vars from position start. score(v) is the score of an unassigned
// variable v, or -1 when v is no candidate. A candidate replaces the best
// only with a strictly greater score, so the first of equal scores wins; with
// a patience p >= 0 the scan stops at the (p+1)-th candidate in a row that
// does not beat the best.
template <class Score>
Choice scan_vars(const ExQuant &q, const std::vector<int> &vars, size_t start, int patience, Score score) {
  Choice best;
  int misses = 0;
  for (size_t i = start; i < vars.size(); ++i) {
    const int v = vars[i];
    if (q.assigned(v)) continue;
    if (best.first_free < 0) best.first_free = static_cast<int>(i);
    const int64_t s = score(v);
    if (s < 0) continue;
    if (s > best.score) {
      best.var = v;
      best.score = s;
      misses = 0;
    } else if (patience >= 0 && ++misses > patience) {
      break;
    }
  }
  return best;
}

// Scans Yvars; after a propagation step the prefix assigned at the last scan
// is skipped. The position of the first unassigned variable is kept for the
// next scan.
template <class Score>
Choice scan_yvars(ExQuant &q, int patience, Score score) {
  size_t start = 0;
  if (q.prev_alg_state == BCP && q.yvar_scan_start > 0)
    start = std::min(static_cast<size_t>(q.yvar_scan_start), q.Yvars.size());
  Choice c = scan_vars(q, q.Yvars, start, patience, score);
  if (c.first_free < 0 && start > 0) c = scan_vars(q, q.Yvars, 0, patience, score);
  if (c.first_free >= 0) q.yvar_scan_start = c.first_free;
  return c;
}

int64_t sgnl_cnt0(const ExQuant &q, int v) { return q.Act_sgnl_cubes_cnt0[v - 1]; }
int64_t sgnl_cnt1(const ExQuant &q, int v) { return q.Act_sgnl_cubes_cnt1[v - 1]; }
int64_t activity0(const ExQuant &q, int v) { return q.Lit_activity0[v - 1]; }
int64_t activity1(const ExQuant &q, int v) { return q.Lit_activity1[v - 1]; }

// The literal of v that the activity heuristics decide: v when the positive
// literal is the more active one, else -v.
int activity_lit(const ExQuant &q, int v) { return activity0(q, v) < activity1(q, v) ? v : -v; }

// Scores of the activity heuristics: product, or product of the counts
// raised by one (which keeps one-sided activity above 0).
int64_t activity_product(const ExQuant &q, int v) { return activity0(q, v) * activity1(q, v); }
int64_t activity_product1(const ExQuant &q, int v) {
  return (activity0(q, v) + 1) * (activity1(q, v) + 1) - 1;
}

int count_free(const ExQuant &q, const std::vector<int> &vars) {
  return static_cast<int>(std::count_if(vars.begin(), vars.end(), [&](int v) { return !q.assigned(v); }));
}

// The r-th unassigned variable of vars (r drawn at random among count of
// them) with a random polarity.
int pick_random(const ExQuant &q, const std::vector<int> &vars, int count) {
  long r = lrand48() % count;
  for (int v : vars) {
    if (q.assigned(v)) continue;
    if (r-- == 0) return lrand48() % 2 ? v : -v;
  }
  assert(false);
  return 0;
}

int first_free(const ExQuant &q, const std::vector<int> &vars) {
  for (int v : vars)
    if (!q.assigned(v)) return v;
  assert(false);
  return 0;
}

int choose_xvar_assgn(ExQuant &q) {
  switch (q.xvar_dec_mode) {
    case XVAR_RAND:
      return q.rand_xvar_assgn();
    case XVAR_TRIV:
      return q.triv_xvar_assgn();
    case XVAR_MAX_ACT_SGNL_CUBES:
      return q.find_sgnl_xvar_assgn();
    case XVAR_MAX_ACT_CUBES:
      return q.find_xvar_assgn1();
    case XVAR_LIT_ACTIVITY: {
      // Activities stay 0 unless a Y activity heuristic feeds them.
      const int assgn = q.find_xvar_assgn2();
      return assgn != 0 ? assgn : q.find_sgnl_xvar_assgn();
    }
  }
  assert(false);
  return 0;
}

int choose_yvar_assgn(ExQuant &q) {
  if (q.local_search()) {
    // The local search assigns the free variables of a boundary point.
    assert(q.num_assgn_yvars < (int) q.Yvars.size());
    assert(q.Yas.size() > 0);
    return q.find_bp_assgn();
  }
  switch (q.yvar_dec_mode) {
    case YVAR_RAND:
      return q.rand_yvar_assgn();
    case YVAR_TRIV:
      return q.triv_yvar_assgn();
    case YVAR_MAX_ACT_CUBES:
      return q.find_yvar_assgn2();
    case YVAR_LIT_ACTIVITY3:
    case YVAR_LIT_ACTIVITY5: {
      const int assgn = q.num_sgnl_yvars > 0 ? q.find_yvar_assgn4() : 0;
      if (assgn != 0) return assgn;
      return q.yvar_dec_mode == YVAR_LIT_ACTIVITY3 ? q.find_yvar_assgn3() : q.find_yvar_assgn5();
    }
  }
  assert(false);
  return 0;
}

// The X side is over: no X variable occurs in an active signal cube.
AlgState end_xvar_side(ExQuant &q) {
  if (!q.local_search()) {
    assert(q.num_act_sgnl_cubes == 0);
    return q.curr_depth < 0 ? FINISH : BACKTRACKING;
  }
  if (q.num_act_sgnl_cubes != 0) failure_report("d1ec_making", kActSgnlLeftLine);
  if (q.num_assgn_xvars > 0) return BACKTRACKING;
  if (q.verbose) {
    printf("dec_making: here\n");
    printf("num_assgn_xvars = %d\n", q.num_assgn_xvars);
  }
  return FINISH;
}

[[noreturn]] void report_no_xvar_assgn(ExQuant &q, int assgn) {
  report_in_form("d1ec_making", kNoXvarLine, "dec_making_state:: assertion (assgn !=0) failed!!\n", [&] {
    printf("assignment %d is returned\n", assgn);
    if (report_form().full_reports) {
      printf("num_assgn_yvars = %d\n", q.num_assgn_yvars);
      printf("num_assgn_xvars = %d\n", q.num_assgn_xvars);
    }
    printf("num_act_sgnl_cubes = %d\n", q.num_act_sgnl_cubes);
    printf("num_sgnl_xvars = %d\n", q.num_sgnl_xvars);
    if (report_form().full_reports) {
      q.print_cube_state(10, false);
      q.print_ping();
    }
  });
}

[[noreturn]] void report_no_yvar_assgn(ExQuant &q) {
  failure_report(engine_texts().no_yvar_src, engine_texts().lines.no_yvar, [&] {
    check_words("assertion (assgn != 0) failed!!!\n");
    if (q.Tree_path.size() < 3) q.print_tree_path();
    printf("num_sgnl_yvars = %d\n", q.num_sgnl_yvars);
    printf("num_assgn_yvars = %d\n", q.num_assgn_yvars);
    printf("Yvars.size() = %d\n", static_cast<int>(q.Yvars.size()));
    printf("Yvars-> ");
    print_int_list(q.Yvars);
    printf("\n");
  });
}

void print_mode_name(int mode, const char *const names[5], int report_line) {
  if (mode < 0 || mode > 4) {
    report_in_form("s1tat", report_line, nullptr, [] { printf("wrong mode!!\n"); });
  }
  puts(names[mode]);
}

}  // namespace

AlgState ExQuant::dec_making_state_xvar() {
  if (verbose && engine_texts().trace_steps) printf("dec_making_state_xvar\n");
  if (unit_cube_assgn_xvar()) return BCP;
  if (num_sgnl_xvars == 0) return end_xvar_side(*this);
  const int assgn = choose_xvar_assgn(*this);
  if (assgn == 0) report_no_xvar_assgn(*this, assgn);
  ++num_xdecs;
  queue_decision(assgn);
  return BCP;
}

AlgState ExQuant::dec_making_state_yvar() {
  if (num_assgn_yvars == static_cast<int>(Yvars.size())) {
    if (verbose && engine_texts().trace_steps) {
      printf("Yvars.size() = %zu\n", Yvars.size());
      printf("num_assgn_yvars = %d\n", num_assgn_yvars);
      printf("num_assgn_xvars = %d\n", num_assgn_xvars);
      print_assgn_vars();
      print_all_var_assgns();
    }
    switch_into_xvar_mode();
    return DECISION_MAKING;
  }
  if (unit_cube_assgn_yvar()) return BCP;
  ++num_ydecs;
  const int assgn = choose_yvar_assgn(*this);
  if (assgn == 0) report_no_yvar_assgn(*this);
  if (verbose && engine_texts().trace_steps) {
    if (assgn > 0)
      printf("%4smaking assignment y%d\n", " ", assgn);
    else
      printf("%4smaking  assignment ~y%d\n", " ", -assgn);
  }
  queue_decision(assgn);
  return BCP;
}

int ExQuant::rand_xvar_assgn() {
  const int count = count_free(*this, Xvars);
  if (count == 0) {
    if (report_form().full_reports) printf("count = %d\n", count);
    assert(false);
    return 0;
  }
  return pick_random(*this, Xvars, count);
}

int ExQuant::triv_xvar_assgn() { return first_free(*this, Xvars); }

int ExQuant::find_sgnl_xvar_assgn() {
  if (local_search() && num_act_sgnl_cubes == 1) return find_max_propag();
  const Choice c = scan_vars(*this, Sgnl_xvars, 0, kUnbounded, [this](int v) -> int64_t {
    const int64_t c0 = sgnl_cnt0(*this, v), c1 = sgnl_cnt1(*this, v);
    if (c0 == 0 && c1 == 0) return -1;
    return (c0 + 1) * (c1 + 1) - 1;
  });
  if (c.var == 0) return 0;
  // v satisfies the active signal cubes that contain -v: take the larger group.
  return sgnl_cnt1(*this, c.var) < sgnl_cnt0(*this, c.var) ? c.var : -c.var;
}

int ExQuant::find_xvar_assgn1() {
  auto k0 = [this](int v) -> int64_t { return active_cube_count(Lit_cubes0[v - 1]); };
  auto k1 = [this](int v) -> int64_t { return active_cube_count(Lit_cubes1[v - 1]); };
  const Choice c = scan_vars(*this, Xvars, 0, kUnbounded, [&](int v) { return k0(v) * k1(v); });
  if (c.var == 0) return 0;
  // No variable has active cubes of both polarities: let the signal cubes decide.
  if (c.score <= 0) return find_sgnl_xvar_assgn();
  return k1(c.var) < k0(c.var) ? c.var : -c.var;
}

int ExQuant::find_xvar_assgn2() {
  const Choice c =
      scan_vars(*this, Xvars, 0, kXvarPatience, [this](int v) { return activity_product1(*this, v); });
  const int best_var_ind = c.var - 1;
  assert(best_var_ind >= 0);
  if (c.score == 0) return 0;
  return activity_lit(*this, c.var);
}

int ExQuant::rand_yvar_assgn() {
  const int count = count_free(*this, Yvars);
  if (count == 0) {
    assert(false);
    return 0;
  }
  return pick_random(*this, Yvars, count);
}

int ExQuant::triv_yvar_assgn() { return first_free(*this, Yvars); }

int ExQuant::find_yvar_assgn2() {
  const Choice c = scan_vars(*this, Yvars, 0, kUnbounded,
                             [this](int v) { return sgnl_cnt0(*this, v) * sgnl_cnt1(*this, v); });
  if (c.var == 0) return 0;
  // Unlike the X side, satisfy the smaller group of active signal cubes.
  return sgnl_cnt0(*this, c.var) < sgnl_cnt1(*this, c.var) ? c.var : -c.var;
}

int ExQuant::find_yvar_assgn3() {
  const Choice c = scan_yvars(*this, kUnbounded, [this](int v) { return activity_product(*this, v); });
  return c.var == 0 ? 0 : activity_lit(*this, c.var);
}

int ExQuant::find_yvar_assgn4() {
  const Choice c =
      scan_vars(*this, Sgnl_yvars, 0, kUnbounded, [this](int v) { return activity_product(*this, v); });
  return c.var == 0 ? 0 : activity_lit(*this, c.var);
}

int ExQuant::find_yvar_assgn5() {
  const Choice c = scan_yvars(*this, kYvarPatience, [this](int v) { return activity_product1(*this, v); });
  return c.var == 0 ? 0 : activity_lit(*this, c.var);
}

void ExQuant::switch_into_xvar_mode() {
  yvar_mode = false;
  form_unit_xcube_queue();
  update_last_cnfl_cubes();
}

void ExQuant::update_var_mode() {
  if (num_act_sgnl_cubes == 0 && num_assgn_xvars == 0) {
    yvar_mode = true;
    return;
  }
  if (curr_depth == -1 || alg_state == BPE || is_xvar(curr_node().var)) return;
  // The search stands on a Y node while the X side is not done.
  failure_report("b1pe", engine_texts().lines.bpe, [this] {
    check_words("assertion failure\n");
    printf("gcount = %ld\n", static_cast<long>(gcount));
    print_alg_state(false);
    printf("num_assgn_xvars = %d\n", num_assgn_xvars);
    printf("real number of assigned int vars = %d\n", real_num_assgn_int_vars());
    check_words("failed to update var mode: some intern. variables are not red. \n");
    printf("num_act_sgnl_cubes = %d\n", num_act_sgnl_cubes);
    printf("init_ncubes = %d\n", init_ncubes);
    print_sgnl_cubes(false);
  });
}

int ExQuant::active_cube_count(const std::vector<int> &cubes) {
  return static_cast<int>(
      std::count_if(cubes.begin(), cubes.end(), [this](int c) { return Cube_info[c].state == ACTIVE; }));
}

void ExQuant::print_xvar_dec_mode() {
  static const char *const names[5] = {"XVAR_RAND", "XVAR_TRIV", "XVAR_MAX_ACT_SGNL_CUBES",
                                       "XVAR_MAX_ACT_CUBES", "XVAR_LIT_ACTIVITY"};
  print_mode_name(xvar_dec_mode, names, kXvarModeLine);
}

void ExQuant::print_yvar_dec_mode() {
  static const char *const names[5] = {"YVAR_RAND", "YVAR_TRIV", "YVAR_MAX_ACT_CUBES", "YVAR_LIT_ACTIVITY3",
                                       "YVAR_LIT_ACTIVITY5"};
  puts(engine_texts().yvar_mode_heading);
  print_mode_name(yvar_dec_mode, names, kYvarModeLine);
}

int ExQuant::find_bp_assgn() {
  while (!Yas.empty()) {
    const int lit = Yas.front();
    Yas.pop_front();
    // The point's value reaches the engine as the complement literal.
    if (!assigned(abs(lit))) return -lit;
  }
  failure_report("d3ec_making", kNoActSgnlCubeLine);
}

int ExQuant::find_max_propag() {
  const int cube_ind = find_act_sgnl_cube();
  assert(cube_ind >= 0);
  int best_lit = 0;
  size_t best_count = 0;
  for (int lit : F[cube_ind]) {
    const int v = abs(lit);
    if (assigned(v) || act_sgnl_cubes_cnt(v - 1) == 0 || !Is_xvar[v - 1]) continue;
    const size_t count = lit_cubes(-lit).size();
    if (count > best_count) {
      best_lit = lit;
      best_count = count;
    }
  }
  if (best_lit == 0)
    failure_report("d3ec_making", kNoPropagLitLine, [&] {
      print_cube1(F[cube_ind], true);
      print_Assgns_cut(F[cube_ind]);
    });
  // Satisfies the cube and takes a free literal from the most cubes.
  return -best_lit;
}

int ExQuant::find_act_sgnl_cube() {
  auto first_act_sgnl = [this](const std::vector<int> &cubes) {
    for (int c : cubes)
      if (Cube_info[c].state == ACTIVE && Cube_info[c].signal) return c;
    return -1;
  };
  for (int v : Sgnl_xvars) {
    if (assigned(v) || act_sgnl_cubes_cnt(v - 1) == 0) continue;
    int c = first_act_sgnl(Lit_cubes0[v - 1]);
    if (c < 0) c = first_act_sgnl(Lit_cubes1[v - 1]);
    if (c >= 0) return c;
  }
  assert(false);
  return -1;
}

void ExQuant::queue_decision(int lit) {
  Impl_queue.clear();
  Impl_queue.push_back(-1);
  Impl_queue.push_back(lit);
  bcp_mode = 0;
}
