#include "tests/random_problems.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

using pqe_check::Clause;
using pqe_check::Problem;

namespace pqe_gen {
namespace {

std::vector<int> iota_from(int first, int count) {
  std::vector<int> v;
  for (int i = 0; i < count; i++) v.push_back(first + i);
  return v;
}

// How many of the n variables are free.
int draw_num_free(Rng &rng, int n) {
  switch (rng.below(10)) {
    case 0:
      return 0;
    case 1:
      return n - 1;
    case 2:
      return 1;
    default:
      return 1 + rng.below(n - 1);
  }
}

// len distinct variables of vars, each with a random sign.
Clause random_clause(Rng &rng, std::vector<int> vars, int len) {
  rng.shuffle(vars);
  Clause c;
  for (int i = 0; i < len && i < static_cast<int>(vars.size()); i++)
    c.push_back(rng.chance(50) ? vars[i] : -vars[i]);
  return c;
}

bool has_quantified(const Clause &c, const std::vector<bool> &is_free) {
  for (int lit : c)
    if (!is_free[std::abs(lit)]) return true;
  return false;
}

// A 3-literal clause holding the quantified variable x.
Clause clause_around(Rng &rng, int n, int x) {
  std::vector<int> others;
  for (int v = 1; v <= n; v++)
    if (v != x) others.push_back(v);
  Clause c = random_clause(rng, others, 2);
  c.insert(c.begin() + rng.below(static_cast<int>(c.size()) + 1), rng.chance(50) ? x : -x);
  return c;
}

// 1 to 3 target clauses among those with a quantified variable; a clause
// built around a quantified variable is added when no clause has one.
void choose_targets(Rng &rng, Problem &p, const std::vector<bool> &is_free) {
  std::vector<int> candidates;
  for (size_t i = 0; i < p.clauses.size(); i++)
    if (has_quantified(p.clauses[i], is_free)) candidates.push_back(static_cast<int>(i));
  if (candidates.empty()) {
    std::vector<int> quantified;
    for (int v = 1; v <= p.num_vars; v++)
      if (!is_free[v]) quantified.push_back(v);
    const int x = quantified[rng.below(static_cast<int>(quantified.size()))];
    candidates.push_back(static_cast<int>(p.clauses.size()));
    p.clauses.push_back(clause_around(rng, p.num_vars, x));
  }
  rng.shuffle(candidates);
  const size_t k = std::min<size_t>(1 + rng.below(3), candidates.size());
  p.targets.assign(candidates.begin(), candidates.begin() + k);
}

// ------------------------------------------------------------- circuits

// Builds a formula gate by gate. Gate inputs are literals, so a negated
// input costs nothing; each gate remembers its clauses so that they can be
// made targets. Gates are built one statement at a time: in a nested call
// the order of the arguments, and so the variable numbers, is unspecified.
class Circuit {
 public:
  int new_var() { return ++num_vars_; }
  std::vector<int> new_vars(int count) {
    std::vector<int> v;
    for (int i = 0; i < count; i++) v.push_back(new_var());
    return v;
  }
  int num_clauses() const { return static_cast<int>(clauses_.size()); }

  int and_gate(int a, int b) { return gate({{0, a}, {0, b}, {1, -a, -b}}); }
  int or_gate(int a, int b) { return gate({{1, -a}, {1, -b}, {0, a, b}}); }
  int xor_gate(int a, int b) { return gate({{0, a, b}, {0, -a, -b}, {1, -a, b}, {1, a, -b}}); }
  // a and b take the same value.
  void equal(int a, int b) {
    add({-a, b});
    add({a, -b});
  }
  void add(const Clause &c) { clauses_.push_back(c); }

  // Indices of the clauses that define the gate output o.
  const std::vector<int> &clauses_of(int o) const { return gate_clauses_.at(o); }

  // (sum bits, carry out) of a ripple-carry adder.
  std::pair<std::vector<int>, int> adder(const std::vector<int> &a, const std::vector<int> &b) {
    std::vector<int> sum{xor_gate(a[0], b[0])};
    int carry = and_gate(a[0], b[0]);
    for (size_t i = 1; i < a.size(); i++) {
      const int t = xor_gate(a[i], b[i]);
      sum.push_back(xor_gate(t, carry));
      const int generate = and_gate(a[i], b[i]);
      const int propagate = and_gate(t, carry);
      carry = or_gate(generate, propagate);
    }
    return {sum, carry};
  }

  Problem problem(std::vector<int> free_vars, std::vector<int> targets) const {
    Problem p;
    p.num_vars = num_vars_;
    p.clauses = clauses_;
    p.free_vars = std::move(free_vars);
    p.targets = std::move(targets);
    return p;
  }

 private:
  // Each row is a clause whose first entry says where the output goes:
  // 0 = negated, 1 = positive.
  int gate(const std::vector<Clause> &rows) {
    const int o = new_var();
    for (const Clause &row : rows) {
      Clause c{row[0] ? o : -o};
      c.insert(c.end(), row.begin() + 1, row.end());
      gate_clauses_[o].push_back(num_clauses());
      add(c);
    }
    return o;
  }

  int num_vars_ = 0;
  std::vector<Clause> clauses_;
  std::map<int, std::vector<int>> gate_clauses_;
};

std::vector<int> concat(std::vector<int> a, const std::vector<int> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Adder with sum and carry free; the first operand is free too if a_free.
NamedProblem adder_problem(const std::string &name, int bits, bool a_free, bool target_carry) {
  Circuit c;
  const std::vector<int> a = c.new_vars(bits), b = c.new_vars(bits);
  const auto [sum, carry] = c.adder(a, b);
  const std::vector<int> outputs = concat(sum, {carry});
  const std::string desc = std::to_string(bits) + "-bit ripple-carry adder, " +
                           (a_free ? "first operand free, second" : "both operands") +
                           " quantified, sum and carry free; targets: the " +
                           (target_carry ? "carry-out gate" : "top sum gate");
  return {name, desc,
          c.problem(a_free ? concat(a, outputs) : outputs,
                    c.clauses_of(target_carry ? carry : sum.back()))};
}

// Free outputs eq (a = b) and gt (a > b) of 2-bit numbers a and b.
NamedProblem comparator_problem() {
  Circuit c;
  const std::vector<int> a = c.new_vars(2), b = c.new_vars(2);
  const int d0 = c.xor_gate(a[0], b[0]), d1 = c.xor_gate(a[1], b[1]);
  const int eq = c.and_gate(-d0, -d1);
  const int gt1 = c.and_gate(a[1], -b[1]);
  const int gt0 = c.and_gate(a[0], -b[0]);
  const int gt = c.or_gate(gt1, c.and_gate(-d1, gt0));
  return {"comparator2",
          "2-bit comparator, inputs quantified, outputs a=b and a>b free; targets: the a=b gate",
          c.problem({gt, eq}, c.clauses_of(eq))};
}

// A multiplexer built twice in different ways, the inputs of the copies tied
// by equality clauses (the targets); the two outputs are free.
NamedProblem miter_problem() {
  Circuit c;
  const std::vector<int> in1 = c.new_vars(3), in2 = c.new_vars(3);
  const int then1 = c.and_gate(in1[0], in1[1]);
  const int else1 = c.and_gate(-in1[0], in1[2]);
  const int m1 = c.or_gate(then1, else1);
  const int then2 = c.or_gate(-in2[0], in2[1]);
  const int else2 = c.or_gate(in2[0], in2[2]);
  const int m2 = c.and_gate(then2, else2);
  const int first = c.num_clauses();
  for (int i = 0; i < 3; i++) c.equal(in1[i], in2[i]);
  return {"mux_miter",
          "two multiplexers with inputs tied by equality clauses (the targets), outputs free",
          c.problem({m1, m2}, iota_from(first, c.num_clauses() - first))};
}

// y1 = x1 = ... = x8 = y2; the targets are the middle link.
NamedProblem chain_problem() {
  Circuit c;
  const int y1 = c.new_var();
  const std::vector<int> x = c.new_vars(8);
  const int y2 = c.new_var();
  c.equal(y1, x[0]);
  int middle = 0;
  for (size_t i = 1; i < x.size(); i++) {
    if (i == x.size() / 2) middle = c.num_clauses();
    c.equal(x[i - 1], x[i]);
  }
  c.equal(x.back(), y2);
  return {"equiv_chain", "chain of equivalences between two free ends; targets: the middle link",
          c.problem({y1, y2}, {middle, middle + 1})};
}

// Six free variables whose parity must be odd: a chain of XOR gates whose
// last output is asserted by a unit target clause.
NamedProblem parity_problem() {
  Circuit c;
  const std::vector<int> y = c.new_vars(6);
  int t = y[0];
  for (size_t i = 1; i < y.size(); i++) t = c.xor_gate(t, y[i]);
  c.add({t});
  return {"parity6", "XOR chain over six free variables; target: the unit clause on its output",
          c.problem(y, {c.num_clauses() - 1})};
}

}  // namespace

Problem random_problem(uint64_t seed) {
  Rng rng(seed);
  Problem p;
  p.num_vars = kMinRandomVars + rng.below(kMaxRandomVars - kMinRandomVars + 1);
  std::vector<int> vars = iota_from(1, p.num_vars);
  rng.shuffle(vars);
  p.free_vars.assign(vars.begin(), vars.begin() + draw_num_free(rng, p.num_vars));
  std::vector<bool> is_free(p.num_vars + 1, false);
  for (int v : p.free_vars) is_free[v] = true;

  static const int kShortPercent[] = {0, 10, 30};
  const int short_percent = kShortPercent[rng.below(3)];
  const int ratio_tenths = 10 + rng.below(45);
  const int num_clauses = std::max(1, p.num_vars * ratio_tenths / 10);
  for (int i = 0; i < num_clauses; i++) {
    const int len = rng.chance(short_percent) ? (rng.chance(20) ? 1 : 2) : 3;
    p.clauses.push_back(random_clause(rng, vars, len));
  }
  choose_targets(rng, p, is_free);
  return p;
}

std::vector<NamedProblem> structured_problems() {
  return {adder_problem("adder2_carry", 2, false, true),
          adder_problem("adder3_top_sum", 3, false, false),
          adder_problem("adder2_first_free", 2, true, true),
          comparator_problem(),
          miter_problem(),
          chain_problem(),
          parity_problem()};
}

bool write_problem(const std::string &root, const Problem &p, const std::string &comment,
                   std::string &error) {
  auto fail = [&](const std::string &path) {
    error = "cannot write " + path;
    return false;
  };
  auto write_list = [&](const std::string &path, const std::vector<int> &nums) {
    std::ofstream out(path);
    for (size_t i = 0; i < nums.size(); i++) out << (i ? " " : "") << nums[i];
    out << '\n';
    return out.good() || fail(path);
  };
  const std::string cnf = root + ".cnf";
  std::ofstream out(cnf);
  if (!comment.empty()) out << "c " << comment << '\n';
  out << "p cnf " << p.num_vars << ' ' << p.clauses.size() << '\n';
  for (const Clause &c : p.clauses) out << pqe_check::clause_text(c) << '\n';
  out.close();
  if (!out.good()) return fail(cnf);
  return write_list(root + ".txt", p.free_vars) && write_list(root + ".clauses", p.targets);
}

}  // namespace pqe_gen
