// The C interface (pqe.h) over the C++ one (pqe.hpp). Every entry point runs
// its body inside guarded(): no exception crosses into C, an InputError
// becomes PQE_BAD_INPUT with the library's message, and the handle keeps
// its problem as it was before the failed call.
#include "pqe/pqe.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "formula/dimacs.h"
#include "pqe/pqe.hpp"

struct pqe_solver {
  pqe::Problem problem;
  std::vector<int> open_clause;  // literals since the last 0
  bool dropping = false;         // the clause being built was refused: its literals up to 0 go
  std::string dropped;           // why the first dropped clause went; "" when none did
  int var_limit = 0;             // as set by pqe_set_num_vars; 0: any
  int last_ended = -1;           // index of the last clause ended by pqe_add
  pqe::Options options;          // time_limit is set by each pqe_solve
  pqe::VerifyOptions verify_options;  // time_limit is set by each pqe_verify
  // H of the last solve, each clause 0-terminated for pqe_clause.
  std::vector<std::vector<int>> h;
  std::vector<std::string> failures;
  std::vector<std::string> warnings;
  pqe::SimplifyFigures figures;
  int num_vars = 0;  // of the problem solved last, for pqe_write_result
  std::string winner;
  double wall_seconds = 0, cpu_seconds = 0;
  std::string message;  // what pqe_error returns
};

namespace {

// Assigning a string may itself throw (memory): the message is then lost,
// never the call's status.
void set_message(pqe_solver *s, const std::string &text) noexcept {
  try {
    s->message = text;
  } catch (...) {
    s->message.clear();
  }
}

// Runs body with pqe_error() emptied; exceptions other than bad input yield
// failure_code.
template <class Body>
int guarded(pqe_solver *s, int failure_code, Body body) noexcept {
  if (!s) return PQE_BAD_INPUT;
  s->message.clear();
  try {
    return body();
  } catch (const pqe::InputError &e) {
    set_message(s, e.what());
    return PQE_BAD_INPUT;
  } catch (const std::bad_alloc &) {
    set_message(s, "out of memory");
  } catch (const std::exception &e) {
    set_message(s, e.what());
  } catch (...) {
    set_message(s, "unknown failure");
  }
  return failure_code;
}

// Failures of the calls that only change the handle's problem or options
// can only be bad input or a lack of memory; both leave the handle as it was.
template <class Body>
int guarded_setting(pqe_solver *s, Body body) noexcept {
  return guarded(s, PQE_BAD_INPUT, [&] {
    body();
    return PQE_OK;
  });
}

// The callbacks' setters return nothing: they keep pqe_error() as it is
// (the reason of the solve before them stays readable), and can fail only
// for want of memory, leaving no callback.
template <class Body>
void guarded_callback(pqe_solver *s, Body body) noexcept {
  if (!s) return;
  try {
    body();
  } catch (...) {
    set_message(s, "out of memory");
  }
}

int status_code(pqe::Status status) {
  switch (status) {
    case pqe::Status::FINISHED:
      return PQE_FINISHED;
    case pqe::Status::LIMIT:
      return PQE_LIMIT;
    case pqe::Status::STOPPED:
      return PQE_STOPPED;
    case pqe::Status::FAILED:
      break;
  }
  return PQE_FAILED;
}

int verdict_code(pqe::Verdict verdict) {
  switch (verdict) {
    case pqe::Verdict::VERIFIED:
      return PQE_VERIFIED;
    case pqe::Verdict::WRONG:
      return PQE_WRONG;
    case pqe::Verdict::UNKNOWN:
      break;
  }
  return PQE_UNKNOWN;
}

// The strategies' names joined by commas, those of the default portfolio
// only when only_default.
std::string strategy_list(bool only_default) {
  std::string list;
  for (const pqe::StrategyInfo &info : pqe::list_strategies())
    if (info.in_default || !only_default) list += (list.empty() ? "" : ",") + info.name;
  return list;
}

const char *strategy_list_text(bool only_default) noexcept {
  try {
    static const std::string all = strategy_list(false), defaults = strategy_list(true);
    return (only_default ? defaults : all).c_str();
  } catch (...) {
    return "";
  }
}

// A problem replaced by a reader starts without a clause in the making.
void replace_problem(pqe_solver *s, pqe::Problem &&p) {
  s->problem = std::move(p);
  s->open_clause.clear();
  s->dropping = false;
  s->dropped.clear();
  s->var_limit = 0;
  s->last_ended = -1;
}

const char *path_or_throw(const char *call, const char *path) {
  if (!path) throw pqe::InputError(std::string(call) + ": the path is NULL");
  return path;
}

void forget_result(pqe_solver *s) {
  s->h.clear();
  s->failures.clear();
  s->warnings.clear();
  s->figures = pqe::SimplifyFigures();
  s->winner.clear();
  s->wall_seconds = s->cpu_seconds = 0;
  s->message.clear();
}

void keep_result(pqe_solver *s, pqe::Result &&r) {
  s->h.reserve(r.clauses.size());
  for (pqe::Clause &c : r.clauses) {
    c.push_back(0);
    s->h.push_back(std::move(c));
  }
  s->failures = std::move(r.failures);
  s->warnings = std::move(r.warnings);
  s->figures = r.stats.simplification;
  s->winner = std::move(r.stats.winner);
  s->wall_seconds = r.stats.wall_seconds;
  s->cpu_seconds = r.stats.cpu_seconds;
  s->message = std::move(r.reason);
}

// The 0-terminated clauses of a C caller; throws InputError on NULLs.
std::vector<pqe::Clause> read_clauses(const int *const *clauses, int num_clauses) {
  if (num_clauses < 0) throw pqe::InputError("pqe_verify: a negative number of clauses");
  if (num_clauses > 0 && !clauses) throw pqe::InputError("pqe_verify: the clause array is NULL");
  std::vector<pqe::Clause> h(num_clauses);
  for (int i = 0; i < num_clauses; i++) {
    if (!clauses[i]) throw pqe::InputError("pqe_verify: clause " + std::to_string(i) + " is NULL");
    for (const int *lit = clauses[i]; *lit != 0; lit++) h[i].push_back(*lit);
  }
  return h;
}

// The problem is whole: no clause open, none dropped since the last
// pqe_clear_error.
void require_whole_problem(const pqe_solver *s, const char *call) {
  if (!s->open_clause.empty() || s->dropping)
    throw pqe::InputError(std::string(call) + ": a clause is still open; end it with pqe_add(s, 0)");
  if (!s->dropped.empty())
    throw pqe::InputError(std::string(call) + ": a clause was dropped (" + s->dropped +
                          "); pqe_clear_error(s) goes on without it");
}

// The literal a clause may take; throws InputError otherwise.
void check_literal(const pqe_solver *s, int lit) {
  // INT_MIN has no negation: it cannot name a variable.
  if (lit == INT_MIN) throw pqe::InputError("pqe_add: literal " + std::to_string(lit) + " is out of range");
  if (s->var_limit > 0 && std::abs(lit) > s->var_limit)
    throw pqe::InputError("pqe_add: literal " + std::to_string(lit) + " is beyond the " +
                          std::to_string(s->var_limit) + " variables set");
}

// Refuses the clause being built whole: the rest of it up to its 0 is
// refused too, and the problem stays refused by pqe_solve until
// pqe_clear_error, so that a caller who checks nothing is stopped there.
[[noreturn]] void drop_clause(pqe_solver *s, const std::string &why, bool ended) {
  s->open_clause.clear();
  s->dropping = !ended;
  s->last_ended = -1;
  if (s->dropped.empty()) s->dropped = why;
  throw pqe::InputError(why);
}

// One literal, or the 0 that ends the clause being built.
void add_literal(pqe_solver *s, int lit) {
  if (s->dropping) {
    s->dropping = lit != 0;
    throw pqe::InputError("pqe_add: the clause being built was dropped; its 0 ends it");
  }
  try {
    if (lit != 0) {
      check_literal(s, lit);
      s->open_clause.push_back(lit);
      return;
    }
    std::vector<int> lits = std::move(s->open_clause);
    s->open_clause.clear();
    s->problem.add_clause(lits);
    s->last_ended = s->problem.num_clauses() - 1;
  } catch (const pqe::InputError &e) {
    drop_clause(s, e.what(), lit == 0);
  }
}

struct Figure {
  const char *name;
  int64_t pqe::SimplifyFigures::*value;
};
const Figure kFigures[] = {
    {"units", &pqe::SimplifyFigures::units},
    {"subsumed", &pqe::SimplifyFigures::subsumed},
    {"eliminated", &pqe::SimplifyFigures::eliminated},
    {"blocked", &pqe::SimplifyFigures::blocked},
    {"clauses_before", &pqe::SimplifyFigures::clauses_before},
    {"clauses_after", &pqe::SimplifyFigures::clauses_after},
    {"vars_before", &pqe::SimplifyFigures::vars_before},
    {"vars_after", &pqe::SimplifyFigures::vars_after},
    {"clauses_of_h", &pqe::SimplifyFigures::clauses_of_h},
};

}  // namespace

extern "C" {

const char *pqe_signature(void) {
  try {
    static const std::string signature = std::string("libpqe ") + pqe::version();
    return signature.c_str();
  } catch (...) {
    return "libpqe";
  }
}

pqe_solver *pqe_init(void) { return new (std::nothrow) pqe_solver(); }

void pqe_release(pqe_solver *s) { delete s; }

int pqe_add(pqe_solver *s, int lit) {
  return guarded_setting(s, [&] { add_literal(s, lit); });
}

int pqe_target(pqe_solver *s) {
  return guarded_setting(s, [&] {
    if (s->last_ended < 0) throw pqe::InputError("pqe_target: no clause has been ended yet");
    s->problem.add_target(s->last_ended);
  });
}

int pqe_declare_free(pqe_solver *s, int v) {
  return guarded_setting(s, [&] { s->problem.add_free(v); });
}

int pqe_free(pqe_solver *s, int v) { return pqe_declare_free(s, v); }

int pqe_clear_error(pqe_solver *s) {
  return guarded_setting(s, [&] {
    s->dropping = false;
    s->dropped.clear();
  });
}

int pqe_set_num_vars(pqe_solver *s, int n) {
  return guarded_setting(s, [&] {
    s->problem.set_num_vars(n);
    s->var_limit = n;
  });
}

int pqe_read_files(pqe_solver *s, const char *root) {
  return guarded_setting(s, [&] {
    if (!root) throw pqe::InputError("pqe_read_files: the root is NULL");
    replace_problem(s, pqe::Problem::read_files(root));
  });
}

int pqe_read_qdimacs(pqe_solver *s, const char *path) {
  return guarded_setting(s, [&] {
    replace_problem(s, pqe::Problem::read_qdimacs(path_or_throw("pqe_read_qdimacs", path)));
  });
}

int pqe_read_targets(pqe_solver *s, const char *path) {
  return guarded_setting(s, [&] {
    s->problem.read_targets(path_or_throw("pqe_read_targets", path));
  });
}

int pqe_target_index(pqe_solver *s, int index) {
  return guarded_setting(s, [&] { s->problem.add_target(index); });
}

int pqe_target_all(pqe_solver *s) {
  return guarded_setting(s, [&] { s->problem.target_all(); });
}

int pqe_set_jobs(pqe_solver *s, int jobs) {
  return guarded_setting(s, [&] {
    s->options.set("jobs", std::to_string(jobs));
  });
}

int pqe_set_strategies(pqe_solver *s, const char *list) {
  return guarded_setting(s, [&] {
    s->options.strategies = list ? pqe::parse_strategies(list) : std::vector<pqe::Strategy>();
  });
}

int pqe_set(pqe_solver *s, const char *name, const char *value) {
  return guarded_setting(s, [&] {
    if (!name || !value) throw pqe::InputError("pqe_set: the name or the value is NULL");
    for (const pqe::SettingInfo &info : pqe::list_settings())
      if (info.name == name && info.of_verify) return s->verify_options.set(name, value);
    s->options.set(name, value);
  });
}

const char *pqe_strategies(void) { return strategy_list_text(false); }

const char *pqe_default_strategies(void) { return strategy_list_text(true); }

int pqe_set_helper_dir(pqe_solver *s, const char *dir) {
  return guarded_setting(s, [&] { s->options.helper_dir = dir ? dir : ""; });
}

void pqe_set_terminate(pqe_solver *s, void *state, int (*terminate)(void *state)) {
  guarded_callback(s, [&] {
    s->options.terminate = nullptr;
    if (terminate) s->options.terminate = [state, terminate] { return terminate(state) != 0; };
  });
}

void pqe_set_clause_callback(pqe_solver *s, void *state, void (*on_clause)(void *state, const int *clause)) {
  guarded_callback(s, [&] {
    s->options.on_clause = nullptr;
    if (on_clause)
      s->options.on_clause = [state, on_clause](const pqe::Clause &c) {
        std::vector<int> lits(c);
        lits.push_back(0);
        on_clause(state, lits.data());
      };
  });
}

int pqe_solve(pqe_solver *s, double limit) {
  return guarded(s, PQE_FAILED, [&] {
    require_whole_problem(s, "pqe_solve");
    forget_result(s);
    s->num_vars = s->problem.num_vars();
    pqe::Options o = s->options;
    o.time_limit = limit;
    pqe::Result r = pqe::solve(s->problem, o);
    const int code = status_code(r.status);
    keep_result(s, std::move(r));
    return code;
  });
}

int pqe_num_clauses(pqe_solver *s) { return s ? static_cast<int>(s->h.size()) : 0; }

const int *pqe_clause(pqe_solver *s, int i) {
  if (!s || i < 0 || static_cast<size_t>(i) >= s->h.size()) return nullptr;
  return s->h[i].data();
}

const char *pqe_winner(pqe_solver *s) { return s ? s->winner.c_str() : ""; }

int pqe_num_failures(pqe_solver *s) { return s ? static_cast<int>(s->failures.size()) : 0; }

const char *pqe_failure(pqe_solver *s, int i) {
  if (!s || i < 0 || static_cast<size_t>(i) >= s->failures.size()) return nullptr;
  return s->failures[i].c_str();
}

int pqe_num_warnings(pqe_solver *s) { return s ? static_cast<int>(s->warnings.size()) : 0; }

const char *pqe_warning(pqe_solver *s, int i) {
  if (!s || i < 0 || static_cast<size_t>(i) >= s->warnings.size()) return nullptr;
  return s->warnings[i].c_str();
}

long long pqe_figure(pqe_solver *s, const char *name) {
  if (!s || !name) return -1;
  for (const Figure &f : kFigures)
    if (std::strcmp(name, f.name) == 0) return s->figures.*f.value;
  return -1;
}

const char *pqe_figure_name(int i) {
  const int n = static_cast<int>(sizeof kFigures / sizeof kFigures[0]);
  return i >= 0 && i < n ? kFigures[i].name : nullptr;
}

int pqe_write_result(pqe_solver *s, const char *path) {
  return guarded_setting(s, [&] {
    std::vector<pqe::Clause> h;
    h.reserve(s->h.size());
    for (const std::vector<int> &c : s->h) h.emplace_back(c.begin(), c.end() - 1);
    pqe::write_dimacs(path_or_throw("pqe_write_result", path), h, s->num_vars);
  });
}

double pqe_wall_seconds(pqe_solver *s) { return s ? s->wall_seconds : 0; }

double pqe_cpu_seconds(pqe_solver *s) { return s ? s->cpu_seconds : 0; }

int pqe_verify(pqe_solver *s, const int *const *clauses, int num_clauses, double limit) {
  return guarded(s, PQE_UNKNOWN, [&] {
    require_whole_problem(s, "pqe_verify");
    // solve() refuses such limits itself; verify() would take them as none.
    if (!(limit >= 0)) throw pqe::InputError("pqe_verify: the time limit must be 0 or more seconds");
    pqe::VerifyOptions o = s->verify_options;
    o.time_limit = limit;
    o.terminate = s->options.terminate;
    const pqe::Verification v = pqe::verify(s->problem, read_clauses(clauses, num_clauses), o);
    set_message(s, v.reason);
    return verdict_code(v.verdict);
  });
}

const char *pqe_error(pqe_solver *s) { return s ? s->message.c_str() : "no solver handle (NULL)"; }

}  // extern "C"
