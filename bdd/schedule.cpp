#include "bdd/schedule.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

namespace pqe_core {

namespace {

// Diagram variables of f, by a walk over its nodes. Not the package's own
// support function: it keeps a buffer across sessions and reads it after
// the package has freed it when a later session has no more variables.
// The walk only reads nodes, so no collection can move them meanwhile.
std::vector<int> support_of(const bdd &f) {
  std::unordered_set<BDD> seen;
  std::vector<BDD> stack = {f.id()};
  std::set<int> vars;
  while (!stack.empty()) {
    const BDD n = stack.back();
    stack.pop_back();
    if (n == bddfalse.id() || n == bddtrue.id() || !seen.insert(n).second) continue;
    vars.insert(bdd_var(n));
    stack.push_back(bdd_low(n));
    stack.push_back(bdd_high(n));
  }
  return std::vector<int>(vars.begin(), vars.end());
}

// The parts as they are eliminated: which live part holds which variable,
// and the order in which the quantified variables are taken.
class Elimination {
 public:
  Elimination(std::vector<bdd> &parts, const std::vector<char> &quantified, const VarMap &map, const StepCheck &check)
      : parts_(parts), map_(map), check_(check), holders_(quantified.size()) {
    for (size_t v = 0; v < quantified.size(); ++v)
      if (quantified[v]) is_quantified_.insert(static_cast<int>(v));
    for (size_t i = 0; i < parts_.size(); ++i) add_part(i);
    for (int var : is_quantified_) rescore(var);
  }

  void run() {
    while (!queue_.empty()) {
      const int var = map_.diagram[queue_.begin()->second];
      queue_.erase(queue_.begin());
      score_.erase(var);
      eliminate_variable(var);
      check_();
    }
    std::vector<bdd> left;
    for (size_t i = 0; i < parts_.size(); ++i)
      if (live_[i]) left.push_back(parts_[i]);
    parts_.swap(left);
  }

 private:
  void add_part(size_t i) {
    if (live_.size() <= i) {
      live_.resize(i + 1, 0);
      supports_.resize(i + 1);
    }
    live_[i] = 1;
    supports_[i] = support_of(parts_[i]);
    for (int var : supports_[i]) holders_[var].insert(i);
  }

  void drop_part(size_t i) {
    live_[i] = 0;
    for (int var : supports_[i]) holders_[var].erase(i);
    supports_[i].clear();
    parts_[i] = bddtrue;
  }

  // How many variables the conjunction for var would hold.
  size_t width(int var) const {
    std::set<int> vars;
    for (size_t i : holders_[var]) vars.insert(supports_[i].begin(), supports_[i].end());
    return vars.size();
  }

  void rescore(int var) {
    auto old = score_.find(var);
    if (old != score_.end()) {
      queue_.erase({old->second, map_.problem[var]});
      score_.erase(old);
    }
    if (!is_quantified_.count(var)) return;
    const size_t w = width(var);
    score_[var] = w;
    queue_.insert({w, map_.problem[var]});
  }

  // Soundness: Exists v [A and K] = (Exists v [A]) and K when K does not
  // hold v. The parts holding var are conjoined and var is quantified out
  // of their conjunction, together with every other quantified variable
  // that no other part holds.
  void eliminate_variable(int var) {
    std::vector<size_t> group(holders_[var].begin(), holders_[var].end());
    std::vector<char> in_group(parts_.size(), 0);
    for (size_t i : group) in_group[i] = 1;
    std::set<int> touched;
    for (size_t i : group) touched.insert(supports_[i].begin(), supports_[i].end());
    bdd cube = bddtrue;
    for (int v : touched)
      if (is_quantified_.count(v) &&
          std::all_of(holders_[v].begin(), holders_[v].end(), [&](size_t i) { return in_group[i]; }))
        cube &= bdd_ithvar(v);
    std::sort(group.begin(), group.end(),
              [&](size_t a, size_t b) { return bdd_nodecount(parts_[a]) < bdd_nodecount(parts_[b]); });
    bdd acc = bddtrue;
    for (size_t k = 0; k + 1 < group.size(); ++k) acc &= parts_[group[k]];
    acc = group.empty() ? bddtrue : bdd_appex(acc, parts_[group.back()], bddop_and, cube);
    for (size_t i : group) drop_part(i);
    for (int v : touched)
      if (is_quantified_.count(v) && holders_[v].empty()) {
        is_quantified_.erase(v);
        rescore(v);
      }
    is_quantified_.erase(var);
    parts_.push_back(acc);
    add_part(parts_.size() - 1);
    for (int v : supports_.back()) rescore(v);
  }

  std::vector<bdd> &parts_;
  const VarMap &map_;
  const StepCheck &check_;
  std::set<int> is_quantified_;       // not eliminated yet
  std::vector<std::set<size_t>> holders_;  // per variable, the live parts holding it
  std::vector<char> live_;
  std::vector<std::vector<int>> supports_;
  std::map<int, size_t> score_;
  // (width, problem variable), narrowest first; among equals the lowest
  // problem variable, which follows the problem's own numbering.
  std::set<std::pair<size_t, int>> queue_;
};

}  // namespace

bdd clause_diagram(const CUBE &C, const VarMap &map) {
  bdd c = bddfalse;
  for (int lit : C) {
    const int k = map.to_diagram(lit);
    c |= k > 0 ? bdd_ithvar(k - 1) : bdd_nithvar(-k - 1);
  }
  return c;
}

void eliminate(std::vector<bdd> &parts, const std::vector<char> &quantified, const VarMap &map,
               const StepCheck &check) {
  Elimination e(parts, quantified, map, check);
  e.run();
}

bdd conjoin(std::vector<bdd> parts, const StepCheck &check) {
  std::sort(parts.begin(), parts.end(), [](const bdd &a, const bdd &b) { return bdd_nodecount(a) < bdd_nodecount(b); });
  bdd acc = bddtrue;
  for (const bdd &p : parts) {
    acc &= p;
    check();
    if (acc == bddfalse) break;
  }
  return acc;
}

}  // namespace pqe_core
