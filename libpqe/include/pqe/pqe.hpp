// libpqe: partial quantifier elimination for CNF formulas, as a library.
//
// Given F(X,Y) in CNF, the free variables Y (every other variable is
// quantified) and target clauses G of F, solve() computes H(Y) with
//   H and Exists X [F \ G]  equivalent to  Exists X [F],
// every clause of H implied by Exists X [F]. With every clause a target,
// H is equivalent to Exists X [F] (full quantifier elimination).
//
// Library calls never end the process, never print unless a log callback is
// given, never install signal handlers and never fork without exec: the
// strategies that need a process run helper programs found beside the
// library (or in Options::helper_dir). Separate problems may be solved from
// several threads at once.
#pragma once
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pqe/pqe_export.h"

namespace pqe {

typedef std::vector<int> Clause;  // DIMACS literals: v or -v, never 0

// Bad input, from a file or from a call; what() is the message the programs
// print for it.
class PQE_API InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A problem: the formula F, its free variables and its target clauses.
class PQE_API Problem {
 public:
  Problem();
  ~Problem();
  Problem(const Problem &);
  Problem &operator=(const Problem &);
  Problem(Problem &&) noexcept;
  Problem &operator=(Problem &&) noexcept;

  // Variables above n are refused from here on; 0 (the default) takes any.
  // Throws InputError when n < 0 or a variable above n is in use already.
  void set_num_vars(int n);
  // Appends a clause (its index is the number of clauses added before it);
  // repeated literals are dropped, a clause holding v and -v is kept as
  // always true. Throws InputError on a literal 0 or beyond the count.
  void add_clause(const Clause &lits, bool target = false);
  // Marks clause index as a target; throws InputError when out of range.
  void add_target(int index);
  // Every clause is a target (full quantifier elimination).
  void target_all();
  // Declares v free; throws InputError when v < 1 or beyond the count.
  void add_free(int v);
  // Every call that throws InputError leaves the problem as it was.

  int num_vars() const;     // the count set, else the largest variable seen
  int num_clauses() const;
  const std::vector<Clause> &clauses() const;
  const std::vector<int> &free_vars() const;  // sorted, no repeats
  const std::vector<int> &targets() const;    // sorted, no repeats

  // The three files root.cnf, root.txt, root.clauses, read with the
  // programs' readers (a clause with v and -v is dropped with its index,
  // as the programs do). Throws InputError with the reader's message.
  static Problem read_files(const std::string &root);
  // One QDIMACS text: the e variables are quantified, every other variable
  // is free (an outermost a block is free too); more alternations are
  // refused. No clause is a target until targets are added. name is used in
  // messages.
  static Problem read_qdimacs(std::istream &in, const std::string &name);
  // The same from the file at path; InputError when it cannot be opened.
  static Problem read_qdimacs(const std::string &path);
  // A number-list text (the format of root.clauses): adds each as a target
  // (none when one is out of range).
  void read_targets(std::istream &in, const std::string &name);
  void read_targets(const std::string &path);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;  // a moved-from Problem may only be assigned or destroyed
  friend const Impl &impl_of(const Problem &);
};

enum class Strategy { BP, KEMVO, LUNSK, BDD };

// Every strategy, in the order of the lists shown to users.
struct StrategyInfo {
  Strategy id;
  std::string name;  // "bp"
  std::string help;  // one line
  bool in_default;   // in the default portfolio
};
PQE_API std::vector<StrategyInfo> list_strategies();

PQE_API const char *strategy_name(Strategy s);
// The strategy of that name; false when there is none.
PQE_API bool strategy_of_name(const std::string &name, Strategy &s);
// "bp,kemvo": each name once, in the order given. Throws InputError naming
// the unknown or repeated one (the words every door uses).
PQE_API std::vector<Strategy> parse_strategies(const std::string &list);

// Every setting the doors take by name: the run's ("time", "jobs",
// "verify.method") and the strategies' own ("bdd.nodes").
struct SettingInfo {
  std::string name;
  std::string help;
  std::string default_value;
  std::string range;  // "1024 to 1073741824", "auto, diagrams or sat"
  bool of_verify;     // set on VerifyOptions, not on Options
};
PQE_API std::vector<SettingInfo> list_settings();

enum class Status {
  FINISHED,  // H is complete
  LIMIT,     // the time limit was reached: H holds the clauses found so far
  STOPPED,   // the terminate callback asked to stop: likewise
  FAILED,    // every strategy failed (reason names each failure)
};

PQE_API const char *status_name(Status s);  // "finished", "limit", "stopped", "failed"

struct Options {
  double time_limit = 0;                // wall-clock seconds; 0: none
  int jobs = 0;                         // strategies at once; 0: the cores
  // Empty: the default portfolio (list_strategies() marks it), its first
  // keeping a slot of its own when jobs >= 2; else they take equal turns in
  // the order given. A repeat is refused (InputError), as by the other
  // interfaces.
  std::vector<Strategy> strategies;
  // Polled often (every few milliseconds); true stops the solve.
  std::function<bool()> terminate;
  // Each clause as soon as it is known, on the calling thread; every one is
  // implied by Exists X [F]. A finished result's H is the winner's: it may
  // leave out clauses that a strategy which did not win sent here.
  std::function<void(const Clause &)> on_clause;
  // Progress lines (what a verbose program prints); none when empty.
  std::function<void(const std::string &)> log;
  // Each helper process as it starts (started true) and once it is reaped:
  // for callers that manage processes (job control).
  std::function<void(int pid, bool started)> on_process;
  // Where the strategies' helper programs are (kemvo, lunsk+ and the workers); "": beside
  // the library.
  std::string helper_dir;
  // The strategies' settings set so far, by name; solve() checks them.
  std::map<std::string, std::string> strategy_settings;

  // A setting by name (list_settings() has them), checked at once:
  // set("bdd.nodes", "5000"), set("time", "60"). Throws InputError for an
  // unknown name or a bad value, with the message every door gives.
  PQE_API void set(const std::string &name, const std::string &value);
  PQE_API std::string get(const std::string &name) const;
};

struct SimplifyFigures {
  int64_t units = 0, subsumed = 0, eliminated = 0, blocked = 0;
  int64_t clauses_before = 0, clauses_after = 0;
  int64_t vars_before = 0, vars_after = 0;
  int64_t clauses_of_h = 0;  // clauses of H the simplification found
};

struct Stats {
  SimplifyFigures simplification;
  std::string winner;  // the strategy that finished, or "simplification"
  double wall_seconds = 0;
  double cpu_seconds = 0;  // this process and its helpers, during the call
};

struct Result {
  Status status = Status::FAILED;
  std::string reason;                 // not finished: why
  // H, each clause once: finished, the simplification's and the winner's;
  // else all found so far.
  std::vector<Clause> clauses;
  std::vector<std::string> failures;  // "strategy <name> failed: <why>"
  // What went wrong at no cost to H, such as a temporary directory that
  // could not be removed: the library prints nothing, the caller may.
  std::vector<std::string> warnings;
  Stats stats;
};

// Solves p. Throws InputError only for a problem that cannot be
// represented or for options out of range (a negative or not-a-number time
// limit, negative jobs); every other trouble is in the result. An exception
// thrown by a callback ends the call (every process and file of it gone)
// and reaches the caller.
PQE_API Result solve(const Problem &p, const Options &o = {});

// Writes clauses (H) to path in DIMACS CNF, the header counting num_vars
// variables, or the largest variable of the clauses when that is more. The file appears
// whole or not at all: it is written beside path and renamed. Throws
// InputError when it cannot be written.
PQE_API void write_dimacs(const std::string &path, const std::vector<Clause> &clauses, int num_vars = 0);

// A formula in DIMACS CNF as a file holds it (a result H): its clauses and
// the variable count of its header.
struct Formula {
  std::vector<Clause> clauses;
  int num_vars = 0;
};
// Reads the DIMACS CNF file path with the programs' reader: a clause with v
// and -v is dropped, a repeated literal kept once, each with a note to warn
// (when given). Throws InputError with the reader's message.
PQE_API Formula read_dimacs(const std::string &path, const std::function<void(const std::string &)> &warn = {});

enum class Verdict { VERIFIED, WRONG, UNKNOWN };

PQE_API const char *verdict_name(Verdict v);  // "VERIFIED", "WRONG", "UNKNOWN"

// How verify decides: by decision diagrams when they fit (else by SAT), by
// either alone.
enum class VerifyMethod { AUTO, DIAGRAMS, SAT };

struct VerifyOptions {
  double time_limit = 0;  // seconds of the checks; 0: none
  // Only check that H is over the free variables and implied by F (what an
  // unfinished H must be).
  bool implied_only = false;
  std::function<bool()> terminate;
  std::function<void(const std::string &)> log;  // one line per passed stage
  VerifyMethod method = VerifyMethod::AUTO;

  // The check's settings by name ("verify.method"), as Options::set.
  PQE_API void set(const std::string &name, const std::string &value);
  PQE_API std::string get(const std::string &name) const;
};

struct Verification {
  Verdict verdict = Verdict::UNKNOWN;
  std::string reason;  // WRONG, UNKNOWN: why
  // VERIFIED, WRONG: what decided, "decision diagrams" or "SAT checks".
  std::string decided_by;
};

// Decides whether H solves p. Throws InputError on a literal 0 in H.
PQE_API Verification verify(const Problem &p, const std::vector<Clause> &H, const VerifyOptions &o = {});

// The library's version, "1.0.0".
PQE_API const char *version();

}  // namespace pqe
