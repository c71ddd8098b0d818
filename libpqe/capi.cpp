// The C interface (pqe.h) over the C++ one (pqe.hpp). Every entry point runs
// its body inside guarded(): no exception crosses into C, an InputError
// becomes PQE_BAD_INPUT with the library's message, and the handle keeps
// its problem as it was before the failed call.
#include "pqe/pqe.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "pqe/pqe.hpp"

struct pqe_solver {
  pqe::Problem problem;
  std::vector<int> open_clause;  // literals since the last 0
  int var_limit = 0;             // as set by pqe_set_num_vars; 0: any
  int last_ended = -1;           // index of the last clause ended by pqe_add
  pqe::Options options;          // time_limit is set by each pqe_solve
  pqe::VerifyOptions verify_options;  // time_limit is set by each pqe_verify
  // H of the last solve, each clause 0-terminated for pqe_clause.
  std::vector<std::vector<int>> h;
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

// Runs body; exceptions other than bad input yield failure_code.
template <class Body>
int guarded(pqe_solver *s, int failure_code, Body body) noexcept {
  if (!s) return PQE_BAD_INPUT;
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

// A file opened for one of the problem readers; throws InputError if it
// cannot be read.
std::ifstream open_input(const char *call, const char *path) {
  if (!path) throw pqe::InputError(std::string(call) + ": the path is NULL");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw pqe::InputError(std::string(call) + ": cannot open " + path);
  return in;
}

// A problem replaced by a reader starts without a clause in the making.
void replace_problem(pqe_solver *s, pqe::Problem &&p) {
  s->problem = std::move(p);
  s->open_clause.clear();
  s->var_limit = 0;
  s->last_ended = -1;
}

void forget_result(pqe_solver *s) {
  s->h.clear();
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

void require_no_open_clause(const pqe_solver *s, const char *call) {
  if (!s->open_clause.empty())
    throw pqe::InputError(std::string(call) + ": a clause is still open; end it with pqe_add(s, 0)");
}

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
  return guarded_setting(s, [&] {
    if (lit != 0) {
      // INT_MIN has no negation: it cannot name a variable.
      if (lit == INT_MIN) throw pqe::InputError("pqe_add: literal " + std::to_string(lit) + " is out of range");
      if (s->var_limit > 0 && std::abs(lit) > s->var_limit)
        throw pqe::InputError("pqe_add: literal " + std::to_string(lit) + " is beyond the " +
                              std::to_string(s->var_limit) + " variables set");
      s->open_clause.push_back(lit);
      return;
    }
    // A clause the problem refuses is dropped whole: the caller starts over.
    std::vector<int> lits = std::move(s->open_clause);
    s->open_clause.clear();
    s->problem.add_clause(lits);
    s->last_ended = s->problem.num_clauses() - 1;
  });
}

int pqe_target(pqe_solver *s) {
  return guarded_setting(s, [&] {
    if (s->last_ended < 0) throw pqe::InputError("pqe_target: no clause has been ended yet");
    s->problem.add_target(s->last_ended);
  });
}

int pqe_free(pqe_solver *s, int v) {
  return guarded_setting(s, [&] { s->problem.add_free(v); });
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
    std::ifstream in = open_input("pqe_read_qdimacs", path);
    replace_problem(s, pqe::Problem::read_qdimacs(in, path));
  });
}

int pqe_read_targets(pqe_solver *s, const char *path) {
  return guarded_setting(s, [&] {
    std::ifstream in = open_input("pqe_read_targets", path);
    s->problem.read_targets(in, path);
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
  guarded_setting(s, [&] {
    s->options.terminate = nullptr;
    if (terminate) s->options.terminate = [state, terminate] { return terminate(state) != 0; };
  });
}

void pqe_set_clause_callback(pqe_solver *s, void *state, void (*on_clause)(void *state, const int *clause)) {
  guarded_setting(s, [&] {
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
    require_no_open_clause(s, "pqe_solve");
    forget_result(s);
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

double pqe_wall_seconds(pqe_solver *s) { return s ? s->wall_seconds : 0; }

double pqe_cpu_seconds(pqe_solver *s) { return s ? s->cpu_seconds : 0; }

int pqe_verify(pqe_solver *s, const int *const *clauses, int num_clauses, double limit) {
  return guarded(s, PQE_UNKNOWN, [&] {
    require_no_open_clause(s, "pqe_verify");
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
