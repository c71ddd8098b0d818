// pqe::Problem: building in memory, reading the programs' files and
// QDIMACS, and the renumbered form the solvers take.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ios>
#include <iterator>
#include <new>

#include "formula/dimacs.h"
#include "libpqe/problem_impl.h"

using pqe_core::CUBE;
using pqe_core::DNF;
using pqe_core::PqeProblem;
using pqe_core::ReadError;
using pqe_core::ReadWarning;
using pqe_core::find_max_var;
using pqe_core::folder_text;
using pqe_core::make_temp_beside;
using pqe_core::open_stream;
using pqe_core::parse_dimacs_file;
using pqe_core::parse_numbers;
using pqe_core::parse_qdimacs;
using pqe_core::read_problem;
using pqe_core::write_dnf;

namespace pqe {
namespace {

[[noreturn]] void throw_read_error(const ReadError &err) { throw InputError(err.message()); }

void insert_sorted(std::vector<int> &v, int x) {
  const auto at = std::lower_bound(v.begin(), v.end(), x);
  if (at == v.end() || *at != x) v.insert(at, x);
}

// Room for one more element, so that the push_back after it cannot throw.
// The capacity grows geometrically: an exact reserve(size() + 1) would move
// every element on every call and make loading quadratic.
template <class T>
void make_room(std::vector<T> &v) {
  if (v.size() == v.capacity()) v.reserve(std::max<size_t>(16, 2 * v.capacity()));
}

// Clauses between two looks at a stop request: each costs well under a
// microsecond, and asking may read the clock.
const size_t kPollEvery = 4096;

std::string clause_name(size_t index) { return "clause " + std::to_string(index) + " (indices from 0)"; }

// A literal a clause may hold; throws otherwise.
void check_literal(int lit, size_t index, int declared) {
  if (lit == 0) throw InputError(clause_name(index) + " holds the literal 0: give the literals without the closing 0");
  if (lit == INT_MIN) throw InputError("literal " + std::to_string(lit) + " of " + clause_name(index) + " is out of range");
  if (declared > 0 && std::abs(lit) > declared)
    throw InputError("variable " + std::to_string(std::abs(lit)) + " of " + clause_name(index) +
                     " exceeds the declared number of variables (" + std::to_string(declared) + ")");
}

void check_target(int index, size_t num_clauses) {
  if (index < 0 || static_cast<size_t>(index) >= num_clauses)
    throw InputError("target clause index " + std::to_string(index) + " is out of range: the problem has " +
                     std::to_string(num_clauses) + " clauses (indices from 0)");
}

// A stream as a FILE for the readers (which close it): read as they go,
// so that endless input is refused at its first bad token.
FILE *stream_file(std::istream &in) {
  FILE *fp = open_stream(in);
  if (fp == nullptr) throw std::bad_alloc();
  return fp;
}

std::ifstream open_input(const std::string &path) {
  // A folder opens as a stream on Linux and fails only at the first read.
  const std::string folder = folder_text(path);
  if (!folder.empty()) throw InputError(folder);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError("cannot open " + path + ": " + strerror(errno));
  return in;
}

// The readers' problem, already clean: no clause always true, no repeated
// literal, the lists sorted and in range.
Problem from_reader(DNF &F, int nvars, std::vector<int> &free_vars, std::vector<int> &targets) {
  Problem p;
  // p is ours and not const: only the accessor is.
  Problem::Impl &q = const_cast<Problem::Impl &>(impl_of(p));
  const std::vector<int> vars = variables_of(F);
  q.declared = nvars;
  q.max_var = std::max(free_vars.empty() ? 0 : free_vars.back(), vars.empty() ? 0 : vars.back());
  q.clauses = std::move(F);
  q.always_true.assign(q.clauses.size(), 0);
  q.free_vars = std::move(free_vars);
  q.targets = std::move(targets);
  return p;
}

}  // namespace

const Problem::Impl &impl_of(const Problem &p) { return *p.impl_; }

Problem::Problem() : impl_(new Impl) {}
Problem::~Problem() = default;
Problem::Problem(const Problem &o) : impl_(new Impl(*o.impl_)) {}
Problem &Problem::operator=(const Problem &o) {
  if (this != &o) impl_.reset(new Impl(*o.impl_));
  return *this;
}
Problem::Problem(Problem &&) noexcept = default;
Problem &Problem::operator=(Problem &&) noexcept = default;

void Problem::set_num_vars(int n) {
  if (n < 0) throw InputError("the number of variables must be 0 or more, not " + std::to_string(n));
  if (n > 0 && impl_->max_var > n)
    throw InputError("variable " + std::to_string(impl_->max_var) + " is in use: the number of variables cannot be " +
                     std::to_string(n));
  impl_->declared = n;
}

void Problem::add_clause(const Clause &lits, bool target) {
  const size_t index = impl_->clauses.size();
  for (int lit : lits) check_literal(lit, index, impl_->declared);
  // Repeats and v, -v pairs are found in a sorted copy, so that a long
  // clause costs k log k rather than k^2; kept keeps the caller's order.
  std::vector<int> distinct(lits);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  bool always_true = false;
  int max_var = impl_->max_var;
  for (int lit : distinct) {
    always_true = always_true || (lit > 0 && std::binary_search(distinct.begin(), distinct.end(), -lit));
    max_var = std::max(max_var, std::abs(lit));
  }
  Clause kept;
  kept.reserve(distinct.size());
  std::vector<char> taken(distinct.size(), 0);
  for (int lit : lits) {
    const size_t at = static_cast<size_t>(std::lower_bound(distinct.begin(), distinct.end(), lit) - distinct.begin());
    if (!taken[at]) kept.push_back(lit);
    taken[at] = 1;
  }
  make_room(impl_->clauses);
  make_room(impl_->always_true);
  if (target) make_room(impl_->targets);
  // Nothing below throws: a failed call leaves the problem as it was.
  impl_->clauses.push_back(std::move(kept));
  impl_->always_true.push_back(always_true);
  impl_->max_var = max_var;
  if (target) impl_->targets.push_back(static_cast<int>(index));
}

void Problem::add_target(int index) {
  check_target(index, impl_->clauses.size());
  insert_sorted(impl_->targets, index);
}

void Problem::target_all() {
  impl_->targets.resize(impl_->clauses.size());
  for (size_t i = 0; i < impl_->targets.size(); ++i) impl_->targets[i] = static_cast<int>(i);
}

void Problem::add_free(int v) {
  if (v < 1 || (impl_->declared > 0 && v > impl_->declared))
    throw InputError("free variable " + std::to_string(v) + " is out of range: " +
                     (impl_->declared > 0 ? "the problem has variables 1 to " + std::to_string(impl_->declared)
                                          : std::string("variables start at 1")));
  insert_sorted(impl_->free_vars, v);
  impl_->max_var = std::max(impl_->max_var, v);
}

int Problem::num_vars() const { return impl_->declared > 0 ? impl_->declared : impl_->max_var; }
int Problem::num_clauses() const { return static_cast<int>(impl_->clauses.size()); }
const std::vector<Clause> &Problem::clauses() const { return impl_->clauses; }
const std::vector<int> &Problem::free_vars() const { return impl_->free_vars; }
const std::vector<int> &Problem::targets() const { return impl_->targets; }

Problem Problem::read_files(const std::string &root) {
  PqeProblem q;
  ReadError err;
  if (!read_problem(root, q, err, ReadWarning())) throw_read_error(err);
  return from_reader(q.F, q.num_vars, q.free_vars, q.targets);
}

Problem Problem::read_qdimacs(std::istream &in, const std::string &name) {
  DNF F;
  int nvars = 0;
  std::vector<int> free_vars, no_targets;
  ReadError err;
  if (!parse_qdimacs(stream_file(in), name, F, nvars, free_vars, err, ReadWarning())) throw_read_error(err);
  return from_reader(F, nvars, free_vars, no_targets);
}

Problem Problem::read_qdimacs(const std::string &path) {
  std::ifstream in = open_input(path);
  return read_qdimacs(in, path);
}

void Problem::read_targets(const std::string &path) {
  std::ifstream in = open_input(path);
  read_targets(in, path);
}

Formula read_dimacs(const std::string &path, const std::function<void(const std::string &)> &warn) {
  Formula f;
  bool clean = true;
  ReadError err;
  if (!parse_dimacs_file(path, f.clauses, f.num_vars, clean, err, warn)) throw_read_error(err);
  return f;
}

void write_dimacs(const std::string &path, const std::vector<Clause> &clauses, int num_vars) {
  if (num_vars < 0) throw InputError("the number of variables must be 0 or more, not " + std::to_string(num_vars));
  std::string temp;
  FILE *fp = make_temp_beside(path, temp);
  if (fp == nullptr) throw InputError("cannot write " + path + ": " + strerror(errno));
  write_dnf(fp, clauses, std::max(num_vars, find_max_var(clauses)));
  const bool written = !ferror(fp);
  const bool closed = fclose(fp) == 0;
  if (written && closed && rename(temp.c_str(), path.c_str()) == 0) return;
  const int error = errno;
  unlink(temp.c_str());
  throw InputError("cannot write " + path + ": " + strerror(error));
}

void Problem::read_targets(std::istream &in, const std::string &name) {
  std::vector<int> nums;
  ReadError err;
  if (!parse_numbers(stream_file(in), name, nums, err)) throw_read_error(err);
  for (int t : nums) check_target(t, impl_->clauses.size());
  // Merged in one sort: one insertion each would be quadratic.
  std::vector<int> &targets = impl_->targets;
  targets.insert(targets.end(), nums.begin(), nums.end());
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
}

int VarMap::to_new(int v) const {
  const auto at = std::lower_bound(names_.begin() + 1, names_.end(), v);
  return at != names_.end() && *at == v ? static_cast<int>(at - names_.begin()) : 0;
}

Clause VarMap::to_original(const CUBE &C) const {
  Clause out;
  out.reserve(C.size());
  for (int lit : C) out.push_back(lit < 0 ? -names_[-lit] : names_[lit]);
  return out;
}

std::vector<int> variables_of(const std::vector<Clause> &clauses) {
  std::vector<int> vars;
  for (const Clause &C : clauses)
    for (int lit : C) vars.push_back(std::abs(lit));
  std::sort(vars.begin(), vars.end());
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  return vars;
}

Renumbered renumber(const Problem::Impl &p, const std::vector<int> &extra, const std::function<bool()> &stop) {
  // Each pass over the clauses takes a second on a large problem: a stop
  // must not wait for it.
  Renumbered r{VarMap({}), PqeProblem(), false};
  const auto stopping = [&](size_t i) { return r.stopped = r.stopped || (stop && i % kPollEvery == 0 && stop()); };
  std::vector<Clause> kept;
  std::vector<int> new_index(p.clauses.size(), -1);
  for (size_t i = 0; i < p.clauses.size(); ++i) {
    if (stopping(i)) return r;
    if (!p.always_true[i]) {
      new_index[i] = static_cast<int>(kept.size());
      kept.push_back(p.clauses[i]);
    }
  }
  std::vector<int> vars = variables_of(kept);
  vars.insert(vars.end(), extra.begin(), extra.end());
  std::sort(vars.begin(), vars.end());
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  const int limit = p.declared > 0 ? p.declared : p.max_var;
  r.map = VarMap(vars);
  r.prob.num_vars = static_cast<int>(std::upper_bound(vars.begin(), vars.end(), limit) - vars.begin());
  for (size_t i = 0; i < kept.size(); ++i) {
    if (stopping(i)) return r;
    for (int &lit : kept[i]) lit = r.map.lit_to_new(lit);
  }
  r.prob.F = std::move(kept);
  for (int v : p.free_vars)
    if (const int n = r.map.to_new(v)) r.prob.free_vars.push_back(n);
  for (int t : p.targets)
    if (new_index[t] >= 0) r.prob.targets.push_back(new_index[t]);
  return r;
}

}  // namespace pqe
