#include "bdd/cover.h"

#include <climits>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "bdd/session.h"

namespace {

struct Cover {
  bdd f;       // the function the cubes make
  DNF cubes;
};

struct PairHash {
  size_t operator()(const std::pair<int, int> &k) const {
    return std::hash<long long>()((static_cast<long long>(k.first) << 32) ^ static_cast<unsigned>(k.second));
  }
};

class IntervalCover {
 public:
  IntervalCover(size_t max_cubes, const StepCheck &check) : max_cubes_(max_cubes), check_(check) {}

  const Cover &cover(const bdd &L, const bdd &U) {
    const std::pair<int, int> key(L.id(), U.id());
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second.cover;
    Entry &e = memo_[key];
    e.L = L;  // held, so that the ids of the key name these functions
    e.U = U;
    e.cover = split(L, U);
    held_ += e.cover.cubes.size();
    if (held_ > max_cubes_) throw DiagramGaveUp("the cover grew past " + std::to_string(max_cubes_) + " cubes");
    return e.cover;
  }

 private:
  struct Entry {
    bdd L, U;
    Cover cover;
  };

  static int level_of(const bdd &f) {
    return f == bddtrue || f == bddfalse ? INT_MAX : bdd_var2level(bdd_var(f));
  }
  static bdd cofactor(const bdd &f, int var, bool value) {
    if (level_of(f) == INT_MAX || bdd_var(f) != var) return f;
    return value ? bdd_high(f) : bdd_low(f);
  }

  // L implies U. Let x be the top variable; L0, U0 (L1, U1) the cofactors
  // for x = 0 (x = 1).
  // - Cubes with literal -x must cover the part of L0 that U1 does not
  //   allow (else a cube without x would do): f0 in [L0 & !U1, U0].
  // - Likewise f1 in [L1 & !U0, U1].
  // - What is left of L, (L0 & !f0) | (L1 & !f1), is covered by cubes
  //   without x, which must imply both U0 and U1: fd in [that, U0 & U1].
  // Then f = (!x & f0) | (x & f1) | fd covers L (every point of L0 lies in
  // f0 or fd, likewise for L1) and implies U (f0 implies U0, f1 implies
  // U1, fd both). A cube of the first group cannot lose -x, since the
  // points it alone covers lie outside U1; each part being irredundant,
  // so is the whole.
  Cover split(const bdd &L, const bdd &U) {
    if (L == bddfalse) return Cover{bddfalse, {}};
    if (U == bddtrue) return Cover{bddtrue, {CUBE()}};
    check_();
    const int var = level_of(L) <= level_of(U) ? bdd_var(L) : bdd_var(U);
    const bdd L0 = cofactor(L, var, false), L1 = cofactor(L, var, true);
    const bdd U0 = cofactor(U, var, false), U1 = cofactor(U, var, true);
    const Cover &c0 = cover(L0 & !U1, U0);
    const Cover &c1 = cover(L1 & !U0, U1);
    const Cover &cd = cover((L0 & !c0.f) | (L1 & !c1.f), U0 & U1);
    Cover out;
    out.f = bdd_ite(bdd_ithvar(var), c1.f, c0.f) | cd.f;
    append(out.cubes, c0.cubes, -(var + 1));
    append(out.cubes, c1.cubes, var + 1);
    append(out.cubes, cd.cubes, 0);
    return out;
  }

  static void append(DNF &to, const DNF &from, int lit) {
    for (const CUBE &c : from) {
      to.push_back(c);
      if (lit != 0) to.back().push_back(lit);
    }
  }

  const size_t max_cubes_;
  const StepCheck &check_;
  size_t held_ = 0;
  // Node-based, so that references into it survive its growth.
  std::unordered_map<std::pair<int, int>, Entry, PairHash> memo_;
};

}  // namespace

DNF interval_cover(const bdd &lower, const bdd &upper, size_t max_cubes, const StepCheck &check) {
  IntervalCover ic(max_cubes, check);
  return ic.cover(lower, upper).cubes;
}
