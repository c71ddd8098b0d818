#include "pqe_solve/split.h"

#include <algorithm>
#include <cstdlib>

using pqe_core::CUBE;
using pqe_core::DNF;
using pqe_core::PqeProblem;
using pqe_core::Simplified;
using pqe_core::free_mask;
using pqe_core::simplify;

// Why a cube's problem is F & c with the same targets: c is over Y, so for
// every assignment y of Y with c(y) true, (F & c)(x, y) == F(x, y) and
// ((F & c) \ G)(x, y) == (F \ G)(x, y) for all x. Hence Exists X [F & c]
// and Exists X [(F & c) \ G] agree with Exists X [F] and Exists X [F \ G]
// wherever c holds, and are false elsewhere.

namespace {

// A node's lookahead: its simplified problem, and H0, the clauses over Y
// set aside on the way from F & c (a whole result when settled).
struct Look {
  Simplified s;
  DNF H0;
  int64_t size() const { return s.settled ? 0 : static_cast<int64_t>(s.prob.F.size()); }
};

Look first_look(const PqeProblem &p) {
  Look root{simplify(p), {}};
  root.H0 = root.s.H0;
  return root;
}

// A branch is simplified from its parent's simplified problem F' with the
// literal l added, not from F & c & l: much smaller, and as sound. The
// parent keeps (1) Exists X [F & c] == H0 & Exists X [F'] and (2)
// H0 & Exists X [(F & c) \ G] == H0 & Exists X [F' \ G'] (simplify.cpp).
// Adding the unit l over Y as a non-target to both sides of each keeps them:
// Exists X [A & l] == l & Exists X [A] for any A. So F' & l stands to
// F & c & l as F' to F & c, and the child's simplification, which keeps (1)
// and (2) from F' & l with its own H0', chains to H0 and H0' together.
Look look(const Look &parent, int lit) {
  Look child{simplify(restricted(parent.s.prob, {lit})), parent.H0};
  child.H0.insert(child.H0.end(), child.s.H0.begin(), child.s.H0.end());
  return child;
}

// The free variables of the node's simplified problem, those in the most
// clauses first (a clause of G counts twice: the targets are what is hard).
std::vector<int> candidates(const Look &node, size_t how_many) {
  const PqeProblem &q = node.s.prob;
  const std::vector<char> free = free_mask(q);
  std::vector<int64_t> weight(q.num_vars + 1, 0);
  std::vector<char> target(q.F.size(), 0);
  for (int t : q.targets) target[t] = 1;
  for (size_t i = 0; i < q.F.size(); i++)
    for (int lit : q.F[i])
      if (free[std::abs(lit)]) weight[std::abs(lit)] += target[i] ? 2 : 1;
  std::vector<int> vars;
  for (int v = 1; v <= q.num_vars; v++)
    if (weight[v] > 0) vars.push_back(v);
  std::stable_sort(vars.begin(), vars.end(), [&](int a, int b) { return weight[a] > weight[b]; });
  if (vars.size() > how_many) vars.resize(how_many);
  return vars;
}

struct Branching {
  int var = 0;  // 0: none pays
  Look pos, neg;
};

class Planner {
 public:
  Planner(const PqeProblem &p, const SplitSettings &s) : p_(p), s_(s) {}

  SplitPlan run() {
    Look root = first_look(p_);
    plan_.size = root.size();
    plan_.root = root.s.stats;
    plan_.root_h0 = root.s.H0.size();
    grow({}, std::move(root));
    return std::move(plan_);
  }

 private:
  bool stop() {
    if (!plan_.stopped && s_.terminate && s_.terminate()) plan_.stopped = true;
    return plan_.stopped;
  }

  // Both branches are weighed: the product of what each removes favours a
  // variable that shrinks both sides over one that settles one side and
  // leaves the other as hard as the node (the work is then not shared).
  Branching choose(const CUBE &lits, const Look &node) {
    Branching best;
    double best_score = -1;
    const double limit = s_.max_share * static_cast<double>(node.size());
    // Deeper nodes try fewer variables: there are more of them.
    const size_t tried = std::max<size_t>(2, s_.candidates >> lits.size());
    for (int v : candidates(node, tried)) {
      if (stop()) break;
      Look pos = look(node, v);
      Look neg = look(node, -v);
      if (static_cast<double>(pos.size()) >= limit || static_cast<double>(neg.size()) >= limit) continue;
      const double score = static_cast<double>(node.size() - pos.size() + 1) * static_cast<double>(node.size() - neg.size() + 1);
      if (score <= best_score) continue;
      best_score = score;
      best = Branching{v, std::move(pos), std::move(neg)};
    }
    return best;
  }

  void leaf(const CUBE &lits, Look &node) {
    SplitCube c;
    c.lits = lits;
    c.settled = node.s.settled;
    if (c.settled) c.H = std::move(node.H0);
    c.size = node.size();
    plan_.cubes.push_back(std::move(c));
  }

  void grow(const CUBE &lits, Look node) {
    if (node.s.settled || static_cast<int>(lits.size()) >= s_.depth || stop()) return leaf(lits, node);
    Branching b = choose(lits, node);
    if (b.var == 0) return leaf(lits, node);
    CUBE with = lits;
    with.push_back(b.var);
    grow(with, std::move(b.pos));
    with.back() = -b.var;
    grow(with, std::move(b.neg));
  }

  const PqeProblem &p_;
  const SplitSettings &s_;
  SplitPlan plan_;
};

}  // namespace

PqeProblem restricted(const PqeProblem &p, const CUBE &lits) {
  PqeProblem q = p;
  for (int lit : lits) q.F.push_back({lit});
  return q;
}

SplitPlan plan_split(const PqeProblem &p, const SplitSettings &s) { return Planner(p, s).run(); }

std::string cube_text(const CUBE &lits) {
  if (lits.empty()) return "(none)";
  std::string t;
  for (int lit : lits) t += (t.empty() ? "" : " ") + std::to_string(lit);
  return t;
}
