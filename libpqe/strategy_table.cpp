#include "libpqe/strategy_table.h"

#include <algorithm>
#include <cassert>

#include "libpqe/settings.h"
#include "solver/bdd.h"
#include "solver/bp.h"

namespace pqe_core {
namespace {

std::string run_bp(const StrategyRun &r) {
  BpOptions opts;
  opts.stop = r.stop;
  opts.log = r.log;
  solve_bp(r.prob, opts, r.sink);
  return "";
}

std::string run_bdd(const StrategyRun &r) {
  BddOptions opts;
  opts.limits.max_nodes = static_cast<int64_t>(strategy_setting(r.settings, "bdd.nodes"));
  opts.log = r.log;
  try {
    solve_bdd(r.prob, opts, r.sink);
  } catch (const DiagramGaveUp &e) {
    return e.what();
  }
  return "";
}

// The order of the rows is the order of the lists the users see and of the
// default portfolio. That portfolio and its policy were chosen by
// measurement on the bundled instances (the README has the table): bp wins
// most and keeps a core; bdd and kemvo each win instances nothing else
// finishes, mostly within seconds, and take turns on the other core. lunsk
// won no instance alone and is not in it.
std::vector<StrategyEntry> make_table() {
  return {
    {{"bp", "boundary points with SAT-model blocking over an incremental CDCL solver", Where::THREAD_OR_HELPER,
      "pqe-bp-worker", Returns::RECORDS, true, {}, run_bp},
     pqe::Strategy::BP},
    {{"bdd", "decision diagrams: an irredundant cover between Exists X [F] and its care set", Where::HELPER,
      "pqe-bdd-worker", Returns::RECORDS, true,
      // The package counts its nodes in an int and takes at least 1,024.
      {{"nodes", "the memory budget of the diagrams and their cover, in nodes of 40 bytes; past it bdd gives up", 1024,
        1 << 30, 16000000}},
      run_bdd},
     pqe::Strategy::BDD},
    {{"kemvo", "the D-sequent program kemvo", Where::HELPER, "kemvo", Returns::RESULT_FILE, true, {}, nullptr},
     pqe::Strategy::KEMVO},
    {{"lunsk", "the program lunsk+ (D-sequents over a SAT solver)", Where::HELPER, "lunsk+", Returns::RESULT_FILE,
      false, {}, nullptr},
     pqe::Strategy::LUNSK},
  };
}

}  // namespace

const std::vector<StrategyEntry> &strategy_table() {
  static const std::vector<StrategyEntry> table = make_table();
  return table;
}

const StrategyEntry &strategy_row(pqe::Strategy s) {
  for (const StrategyEntry &row : strategy_table())
    if (row.id == s) return row;
  assert(!"a strategy without a row");
  return strategy_table().front();
}

}  // namespace pqe_core

namespace pqe {

std::vector<StrategyInfo> list_strategies() {
  std::vector<StrategyInfo> out;
  for (const pqe_core::StrategyEntry &row : pqe_core::strategy_table())
    out.push_back({row.id, row.name, row.help, row.in_default});
  return out;
}

const char *strategy_name(Strategy s) { return pqe_core::strategy_row(s).name; }

bool strategy_of_name(const std::string &name, Strategy &s) {
  for (const pqe_core::StrategyEntry &row : pqe_core::strategy_table())
    if (name == row.name) {
      s = row.id;
      return true;
    }
  return false;
}

std::vector<Strategy> parse_strategies(const std::string &list) {
  std::vector<Strategy> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    Strategy k;
    if (!strategy_of_name(name, k)) {
      std::vector<std::string> known;
      for (const pqe_core::StrategyEntry &row : pqe_core::strategy_table()) known.push_back(row.name);
      throw InputError("unknown strategy '" + name + "' in '" + list + "': expected " + pqe_core::names_of(known));
    }
    if (std::find(out.begin(), out.end(), k) != out.end())
      throw InputError("strategy " + name + " given twice in '" + list + "'");
    out.push_back(k);
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

}  // namespace pqe
