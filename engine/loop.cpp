// The search loop: one state routine per step until the search finishes or a
// limit is reached, and the step window of the trace.
#include <cassert>
#include <cstdio>

#include "engine/ExQuant.h"

// kemvo's steps before the loop: -1 to enter the loop, else the result.
static int prepare_whole_search(ExQuant &q) {
  puts("STARTING DS_KEMVO");
  q.initialize();
  const bool solved = q.assgn_init_prot_cubes();
  if (q.prepr_mode) return 2;
  if (solved) {
    puts("solved when assiging initial protection");
    return 0;
  }
  return -1;
}

// lunsk+ runs the loop as a local search on a state its caller prepared.
static void prepare_local_search(ExQuant &q) {
  if (!q.Yas.empty()) q.yvar_mode = true;
  if (q.verbose) printf("calling DS-KEMVO\n");
}

static void trace_step(ExQuant &q) {
  q.print_alg_state(true);
  my_printf(gcount == q.start_gcount ? "*gcount = %m\n" : "gcount = %m\n", gcount);
}

// The limits are tested before the step g; the clock only every 256th step.
static bool limit_reached(ExQuant &q, int64_t g) {
  if (!q.local_search() && q.max_num_dseqs < q.num_dseqs) return true;
  if (q.max_num_ycubes >= 0 && q.max_num_ycubes < q.num_req_ycubes - q.init_ycubes) {
    printf("num_ycubes = %ld, init_ycubes = %ld\n", static_cast<long>(q.num_ycubes),
           static_cast<long>(q.init_ycubes));
    return true;
  }
  return g % 256 == 255 && user_time_above(q.Time_limit);
}

// Runs the routine of a working state and returns the next state. The
// restored list carries the cubes a conflict made active again to the join.
static AlgState run_state(ExQuant &q, std::vector<int> &restored) {
  switch (q.alg_state) {
    case DECISION_MAKING:
      return q.yvar_mode ? q.dec_making_state_yvar() : q.dec_making_state_xvar();
    case BCP:
      return q.bcp_state();
    case BCP_CNFL:
      return q.bcp_cnfl_state(restored);
    case BPE: {
      const AlgState next = q.bpe_state(restored);
      restored.clear();
      return next;
    }
    case BACKTRACKING:
      return q.is_xvar(q.curr_node().var) ? q.backtrack_state_xvar() : q.backtrack_state_yvar();
    default:
      assert(false);
  }
}

int ExQuant::ds_kemvo() {
  if (local_search()) {
    prepare_local_search(*this);
  } else {
    const int result = prepare_whole_search(*this);
    if (result >= 0) return result;
  }
  prev_alg_state = alg_state;
  std::vector<int> restored;
  for (;;) {
    set_verbose();
    if (verbose) trace_step(*this);
    const int64_t g = gcount++;
    if (limit_reached(*this, g)) break;
    if (alg_state == FINISH) return 0;
    if (alg_state == RESOURCE_EXCEEDED) return 1;
    const AlgState next = run_state(*this, restored);
    prev_alg_state = alg_state;
    alg_state = next;
  }
  alg_state = RESOURCE_EXCEEDED;
  return 1;
}

void ExQuant::set_verbose() {
  if (start_gcount < 0) return;
  if (range_gcount < 0) {
    if (gcount >= start_gcount) verbose = true;
    return;
  }
  const int64_t first = engine_texts().trace_window_around ? start_gcount - range_gcount : start_gcount;
  // A later 'G' can move the start next to the largest step: compare
  // without forming start + range.
  if (gcount >= first) verbose = gcount - range_gcount <= start_gcount;
}
