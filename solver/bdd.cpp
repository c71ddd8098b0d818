#include "solver/bdd.h"

#include <time.h>

#include <algorithm>

#include "bdd/cover.h"
#include "bdd/project.h"

namespace pqe_core {

namespace {

// C may be left out (see solve_bdd): it gets so many times the CPU time B
// took, and at least kLeastTimeForC. CPU time, so that the outcome does
// not hang on the machine's load or on the turns of a race.
const double kTimeForC = 4;
const double kLeastTimeForC = 1;

struct TimeUp {};

void say(const BddOptions &o, const std::string &line) {
  if (o.log) o.log("bdd: " + line);
}

std::string statistics_line(const BddStats &s) {
  const DiagramStats &d = s.diagram;
  return "table " + std::to_string(d.peak_nodes) + " nodes at most (" + memory_text(d.peak_nodes * kBytesPerNode) +
         "), cover " + memory_text(d.peak_held_bytes) + " at most, budget " + std::to_string(d.budget_nodes) +
         " nodes (" + memory_text(d.budget_nodes * kBytesPerNode) + "); " + std::to_string(d.produced) + " made, " +
         std::to_string(d.collections) + " collections";
}

double cpu_seconds() {
  timespec ts;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// C within its CPU time, or true. Thrown from between two diagram
// operations, TimeUp leaves the session whole.
bdd care_set(const PqeProblem &p, const VarMap &map, const std::vector<char> &free, double seconds,
             BddStats &stats) {
  if (seconds <= 0) {
    stats.care_set_dropped = true;
    return bddtrue;
  }
  const double start = cpu_seconds();
  try {
    return project(p, map, free, false, [&] {
      if (cpu_seconds() - start > seconds) throw TimeUp();
    });
  } catch (const TimeUp &) {
    stats.care_set_dropped = true;
    return bddtrue;
  }
}

// One session: B, C unless with_c is false, and the cover. b_built is set
// once B stands.
DNF cover_in_session(const PqeProblem &p, const BddOptions &opts, bool with_c, BddStats &stats, bool &b_built) {
  const VarMap map = place_variables(p.F, p.num_vars);
  DiagramSession session(map.size(), opts.limits, literal_count(p.F));
  const StepCheck none = [] {};
  const std::vector<char> free = free_mask(p);
  const double start = cpu_seconds();
  const bdd B = project(p, map, free, true, none);
  b_built = true;
  const double time_for_c = with_c ? std::max(kLeastTimeForC, kTimeForC * (cpu_seconds() - start)) : 0;
  const bdd C = care_set(p, map, free, time_for_c, stats);
  stats.nodes_B = bdd_nodecount(B);
  stats.nodes_C = bdd_nodecount(C);
  say(opts, "B " + std::to_string(stats.nodes_B) + " nodes, C " +
                (stats.care_set_dropped ? "left out" : std::to_string(stats.nodes_C) + " nodes"));
  DNF cubes = interval_cover((!B) & C, !B, map, session, none);
  stats.diagram = session.stats();
  return cubes;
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
// C may be replaced by true when it is too dear, or when building it or
// the cover with it passes the budget: H is then B itself.
BddStats solve_bdd(const PqeProblem &p, const BddOptions &opts, const ClauseSink &sink) {
  BddStats stats;
  DNF H;
  bool b_built = false;
  try {
    H = cover_in_session(p, opts, opts.use_care_set, stats, b_built);
  } catch (const DiagramGaveUp &e) {
    if (!opts.use_care_set || !b_built) throw;
    // The session is spent: B is built again, in a fresh one.
    say(opts, std::string("with C: ") + e.what() + "; again without C");
    stats = BddStats();
    stats.care_set_dropped = true;
    H = cover_in_session(p, opts, false, stats, b_built);
  }
  for (CUBE &c : H) {
    for (int &lit : c) lit = -lit;
    sink(c);
  }
  stats.clauses = static_cast<int64_t>(H.size());
  say(opts, std::to_string(stats.clauses) + " clauses of H; " + statistics_line(stats));
  return stats;
}

}  // namespace pqe_core
