#include "bdd/cover.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

namespace pqe_core {

namespace {

// A sub-cover names its parts rather than copying their cubes: the same
// sub-cover serves many covers above it, and copies would grow with the
// number of cubes times the depth. The cubes are spelled out once, at the
// end.
struct Cover {
  bdd f;  // the function the cubes make
  // The cubes with literal -x, with x, and without x; none at the ends.
  const Cover *c0 = nullptr, *c1 = nullptr, *cd = nullptr;
  int var = -1;  // x, a diagram variable
  bool one = false;  // at the ends: the one empty cube (true), or no cube
  int64_t cubes = 0, literals = 0;  // what spelling out gives; capped at kMany
};

const int64_t kMany = INT64_MAX / 4;

int64_t sum(int64_t a, int64_t b) { return std::min(a + b, kMany); }

struct PairHash {
  size_t operator()(const std::pair<int, int> &k) const {
    return std::hash<long long>()((static_cast<long long>(k.first) << 32) ^ static_cast<unsigned>(k.second));
  }
};

class IntervalCover {
 public:
  IntervalCover(DiagramSession &session, const StepCheck &check) : session_(session), check_(check) {}

  const Cover &cover(const bdd &L, const bdd &U) {
    const std::pair<int, int> key(L.id(), U.id());
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second.cover;
    Entry &e = memo_[key];
    e.L = L;  // held, so that the ids of the key name these functions
    e.U = U;
    e.cover = split(L, U);
    return e.cover;
  }

  // The cubes of c, after the session agreed to hold them.
  DNF spell_out(const Cover &c, const VarMap &map) {
    session_.hold(memo_bytes() + c.cubes * kCubeBytes + c.literals * static_cast<int64_t>(sizeof(int)));
    DNF out;
    out.reserve(static_cast<size_t>(c.cubes));
    CUBE path;
    spell(c, map, path, out);
    return out;
  }

 private:
  struct Entry {
    bdd L, U;
    Cover cover;
  };
  typedef std::unordered_map<std::pair<int, int>, Entry, PairHash> Memo;
  // A memo entry: its node, the bucket's pointer and the allocator's share.
  static const int64_t kEntryBytes = sizeof(Memo::value_type) + 4 * sizeof(void *);
  static const int64_t kCubeBytes = sizeof(CUBE) + 2 * sizeof(void *);

  int64_t memo_bytes() const { return static_cast<int64_t>(memo_.size()) * kEntryBytes; }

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
    if (L == bddfalse) return Cover{bddfalse, nullptr, nullptr, nullptr, -1, false, 0, 0};
    if (U == bddtrue) return Cover{bddtrue, nullptr, nullptr, nullptr, -1, true, 1, 0};
    check_();
    session_.hold(memo_bytes());
    const int var = level_of(L) <= level_of(U) ? bdd_var(L) : bdd_var(U);
    const bdd L0 = cofactor(L, var, false), L1 = cofactor(L, var, true);
    const bdd U0 = cofactor(U, var, false), U1 = cofactor(U, var, true);
    Cover out;
    out.var = var;
    out.c0 = &cover(L0 & !U1, U0);
    out.c1 = &cover(L1 & !U0, U1);
    out.cd = &cover((L0 & !out.c0->f) | (L1 & !out.c1->f), U0 & U1);
    out.f = bdd_ite(bdd_ithvar(var), out.c1->f, out.c0->f) | out.cd->f;
    out.cubes = sum(sum(out.c0->cubes, out.c1->cubes), out.cd->cubes);
    out.literals = sum(sum(sum(out.c0->literals, out.c0->cubes), sum(out.c1->literals, out.c1->cubes)),
                       out.cd->literals);
    return out;
  }

  // path: the literals on the way down, the top variable's first; a cube
  // lists them from the bottom up.
  static void spell(const Cover &c, const VarMap &map, CUBE &path, DNF &out) {
    if (c.var < 0) {
      if (c.one) out.emplace_back(path.rbegin(), path.rend());
      return;
    }
    path.push_back(map.to_problem(-(c.var + 1)));
    spell(*c.c0, map, path, out);
    path.back() = -path.back();
    spell(*c.c1, map, path, out);
    path.pop_back();
    spell(*c.cd, map, path, out);
  }

  DiagramSession &session_;
  const StepCheck &check_;
  // Node-based, so that references into it survive its growth.
  Memo memo_;
};

}  // namespace

DNF interval_cover(const bdd &lower, const bdd &upper, const VarMap &map, DiagramSession &session,
                   const StepCheck &check) {
  IntervalCover ic(session, check);
  return ic.spell_out(ic.cover(lower, upper), map);
}

}  // namespace pqe_core
