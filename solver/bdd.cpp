#include "solver/bdd.h"

#include <algorithm>
#include <chrono>

#include "bdd/cover.h"
#include "bdd/project.h"

namespace {

typedef std::chrono::steady_clock Clock;

// C may be left out (see solve_bdd): it gets so many times the time B took,
// and at least kLeastTimeForC.
const double kTimeForC = 4;
const double kLeastTimeForC = 1;

struct TimeUp {};

void say(const BddOptions &o, const std::string &line) {
  if (o.log) o.log("bdd: " + line);
}

std::string statistics_line(const BddStats &s) {
  return "table " + std::to_string(s.diagram.peak_nodes) + " nodes at most, " + std::to_string(s.diagram.produced) +
         " made, " + std::to_string(s.diagram.reorders) + " reorderings, " + std::to_string(s.diagram.collections) +
         " collections";
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// C within its time, or true. Thrown from between two diagram operations,
// TimeUp leaves the session whole.
bdd care_set(const PqeProblem &p, const std::vector<char> &free, double seconds, BddStats &stats) {
  if (seconds <= 0) {
    stats.care_set_dropped = true;
    return bddtrue;
  }
  const Clock::time_point start = Clock::now();
  try {
    return project(p, free, false, [&] {
      if (seconds_since(start) > seconds) throw TimeUp();
    });
  } catch (const TimeUp &) {
    stats.care_set_dropped = true;
    return bddtrue;
  }
}

}  // namespace

// Soundness. Let f be the function of the cover, so !B & C implies f and
// f implies !B, and let H = !f, one clause per cube (the cube negated).
// - Each clause of H is implied by B = Exists X [F]: its cube implies f,
//   hence !B.
// - H & C implies B: a point of H & C & !B would lie in !B & C, hence in
//   f = !H.
// With B implying C (F implies F \ G), H & C is B:
// H & Exists X [F \ G] = Exists X [F].
// Any C' that C implies does as well (H & C implies H & C' implies B), so
// C may be replaced by true when it is too dear: H is then B itself.
BddStats solve_bdd(const PqeProblem &p, const BddOptions &opts, const ClauseSink &sink) {
  BddStats stats;
  DNF H;
  {
    DiagramSession session(p.num_vars, opts.limits);
    const StepCheck none = [] {};
    const std::vector<char> free = free_mask(p);
    place_order(p, session);
    const Clock::time_point start = Clock::now();
    const bdd B = project(p, free, true, none);
    const double time_for_c = opts.use_care_set ? std::max(kLeastTimeForC, kTimeForC * seconds_since(start)) : 0;
    const bdd C = care_set(p, free, time_for_c, stats);
    stats.nodes_B = bdd_nodecount(B);
    stats.nodes_C = bdd_nodecount(C);
    say(opts, "B " + std::to_string(stats.nodes_B) + " nodes, C " +
                  (stats.care_set_dropped ? "left out" : std::to_string(stats.nodes_C) + " nodes"));
    session.hold_order(true);
    H = interval_cover((!B) & C, !B, opts.max_cubes, none);
    stats.diagram = session.stats();
  }
  for (CUBE &c : H) {
    for (int &lit : c) lit = -lit;
    sink(c);
  }
  stats.clauses = static_cast<int64_t>(H.size());
  say(opts, std::to_string(stats.clauses) + " clauses of H; " + statistics_line(stats));
  return stats;
}
