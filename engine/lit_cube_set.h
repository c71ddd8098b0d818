// The set of cubes whose current D-sequent contains one literal, in
// ascending cube index: membership and that order are what the joins need.
// Sets are written far more often than read (an insert or an erase for each
// literal of a D-sequent) and most hold a few cubes. Such a set lives in a
// fixed row of slots that an insert or erase rewrites whole, four slots at a
// time: a loop that stopped where the cube was found mispredicted its end on
// almost every call.
#pragma once
#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Four ints at once, in plain arrays: the form for targets without SSE2,
// and the model that the SSE2 form is tested against.
struct PlainLanes {
  struct V {
    int x[4];
  };
  static V load(const int *p) {
    V v;
    std::copy(p, p + 4, v.x);
    return v;
  }
  static void store(int *p, const V &v) { std::copy(v.x, v.x + 4, p); }
  static V splat(int c) { return {{c, c, c, c}}; }
  // Masks: all bits set where the test holds.
  static V less(const V &a, const V &b) { return by_lane(a, b, [](int x, int y) { return x < y ? -1 : 0; }); }
  static V greater(const V &a, const V &b) { return by_lane(a, b, [](int x, int y) { return x > y ? -1 : 0; }); }
  static V equal(const V &a, const V &b) { return by_lane(a, b, [](int x, int y) { return x == y ? -1 : 0; }); }
  static V either(const V &a, const V &b) { return by_lane(a, b, [](int x, int y) { return x | y; }); }
  static bool any(const V &m) { return (m.x[0] | m.x[1] | m.x[2] | m.x[3]) != 0; }
  static V select(const V &m, const V &a, const V &b) {
    V r;
    for (int i = 0; i < 4; i++) r.x[i] = (m.x[i] & a.x[i]) | (~m.x[i] & b.x[i]);
    return r;
  }
  // {fill, v0, v1, v2} and {v1, v2, v3, fill}.
  static V shift_up(const V &v, int fill) { return {{fill, v.x[0], v.x[1], v.x[2]}}; }
  static V shift_down(const V &v, int fill) { return {{v.x[1], v.x[2], v.x[3], fill}}; }

 private:
  template <class F>
  static V by_lane(const V &a, const V &b, F f) {
    V r;
    for (int i = 0; i < 4; i++) r.x[i] = f(a.x[i], b.x[i]);
    return r;
  }
};

#if defined(__SSE2__)
struct Sse2Lanes {
  using V = __m128i;
  static V load(const int *p) { return _mm_loadu_si128(reinterpret_cast<const V *>(p)); }
  static void store(int *p, V v) { _mm_storeu_si128(reinterpret_cast<V *>(p), v); }
  static V splat(int c) { return _mm_set1_epi32(c); }
  static V less(V a, V b) { return _mm_cmplt_epi32(a, b); }
  static V greater(V a, V b) { return _mm_cmpgt_epi32(a, b); }
  static V equal(V a, V b) { return _mm_cmpeq_epi32(a, b); }
  static V either(V a, V b) { return _mm_or_si128(a, b); }
  static bool any(V m) { return _mm_movemask_epi8(m) != 0; }
  static V select(V m, V a, V b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
  static V shift_up(V v, int fill) { return _mm_or_si128(_mm_slli_si128(v, 4), _mm_set_epi32(0, 0, 0, fill)); }
  static V shift_down(V v, int fill) { return _mm_or_si128(_mm_srli_si128(v, 4), _mm_set_epi32(fill, 0, 0, 0)); }
};
using NativeLanes = Sse2Lanes;
#else
using NativeLanes = PlainLanes;
#endif

template <class L>
class BasicLitCubeSet {
 public:
  // Ascending cube indices; callers that change the set while walking it
  // must walk a copy.
  struct Items {
    const int *first;
    const int *last;
    const int *begin() const { return first; }
    const int *end() const { return last; }
    std::vector<int> to_vector() const { return std::vector<int>(first, last); }
  };

  bool insert(int c) {
    if (elems_.empty()) elems_.assign(kSlots, kFree);
    if (elems_.back() == kFree) return insert_small(c);  // a row with room
    if (elems_.back() < c) {  // newer cubes come last: no search
      elems_.push_back(c);
      return true;
    }
    const size_t pos = lower_pos(c, elems_.size());  // < size: the last element is >= c
    if (elems_[pos] == c) return false;
    elems_.insert(elems_.begin() + pos, c);
    return true;
  }
  bool erase(int c) {
    if (elems_.size() <= kSlots) return erase_small(c);
    if (elems_.back() == c) {
      elems_.pop_back();
      return true;
    }
    const size_t pos = lower_pos(c, elems_.size());
    if (pos == elems_.size() || elems_[pos] != c) return false;
    elems_.erase(elems_.begin() + pos);
    return true;
  }
  bool contains(int c) const {
    const size_t n = count();
    const size_t pos = lower_pos(c, n);
    return pos < n && elems_[pos] == c;
  }
  int size() const { return static_cast<int>(count()); }
  bool empty() const { return count() == 0; }
  void clear() { elems_.clear(); }
  Items items() const { return {elems_.data(), elems_.data() + count()}; }

 private:
  using V = typename L::V;
  // Up to kSlots cubes sit in a row of kSlots entries, the free ones holding
  // kFree, which sorts after every cube; a larger set holds just its cubes.
  // So elems_ has 0 entries (empty), kSlots (a row) or more (a large set).
  // An empty set keeps the storage of its last row.
  static constexpr size_t kSlots = 16;
  static constexpr size_t kVecs = kSlots / 4;
  static constexpr int kFree = INT_MAX;

  static bool row_has(const V *row, const V &C) {
    V hits = L::equal(row[0], C);
    for (size_t j = 1; j < kVecs; j++) hits = L::either(hits, L::equal(row[j], C));
    return L::any(hits);
  }

  // Below c a slot keeps its cube, at c's place comes c, above it the cube
  // of the slot before.
  bool insert_small(int c) {
    int *a = elems_.data();
    const V C = L::splat(c);
    V row[kVecs];
    for (size_t j = 0; j < kVecs; j++) row[j] = L::load(a + 4 * j);
    if (row_has(row, C)) return false;
    for (size_t j = 0; j < kVecs; j++) {
      const V prev = j == 0 ? L::shift_up(row[0], INT_MIN) : L::load(a + 4 * j - 1);
      const V moved = L::select(L::greater(prev, C), prev, C);
      row[j] = L::select(L::less(row[j], C), row[j], moved);
    }
    for (size_t j = 0; j < kVecs; j++) L::store(a + 4 * j, row[j]);
    return true;
  }
  // From c's place on, each slot takes the cube of the slot after it.
  bool erase_small(int c) {
    if (elems_.empty()) return false;
    int *a = elems_.data();
    const V C = L::splat(c);
    V row[kVecs];
    for (size_t j = 0; j < kVecs; j++) row[j] = L::load(a + 4 * j);
    if (!row_has(row, C)) return false;
    for (size_t j = 0; j < kVecs; j++) {
      const V next = j + 1 < kVecs ? L::load(a + 4 * j + 1) : L::shift_down(row[j], kFree);
      row[j] = L::select(L::less(row[j], C), row[j], next);
    }
    for (size_t j = 0; j < kVecs; j++) L::store(a + 4 * j, row[j]);
    // An emptied row keeps its storage but not its entries: most reads find
    // a set empty, and then need not touch the row.
    if (a[0] == kFree) elems_.clear();
    return true;
  }

  // The cubes of a row come first, then its free slots.
  size_t count() const {
    if (elems_.size() != kSlots) return elems_.size();
    return lower_pos(kFree, kSlots);
  }

  // Number of the first n elements below c, by a binary search whose steps
  // are conditional moves.
  size_t lower_pos(int c, size_t n) const {
    const int *first = elems_.data();
    const int *base = first;
    if (n == 0) return 0;
    while (n > 1) {
      const size_t half = n / 2;
      base = base[half] < c ? base + half : base;
      n -= half;
    }
    return static_cast<size_t>(base - first) + (*base < c);
  }

  std::vector<int> elems_;
};

using LitCubeSet = BasicLitCubeSet<NativeLanes>;
