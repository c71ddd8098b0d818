// The set of cubes whose current D-sequent contains one literal. Kept as a
// sorted vector: membership and iteration in ascending cube index are what
// the joins need; sets stay small, so insertion by shifting is cheap.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

class LitCubeSet {
 public:
  bool insert(int c) {
    if (elems_.size() <= kSmall) return insert_small(c);
    if (elems_.back() < c) {  // newer cubes come last: no search
      elems_.push_back(c);
      return true;
    }
    const size_t pos = lower_pos(c);  // < size: the last element is >= c
    if (elems_[pos] == c) return false;
    elems_.insert(elems_.begin() + pos, c);
    return true;
  }
  bool erase(int c) {
    if (elems_.size() <= kSmall) return erase_small(c);
    if (elems_.back() == c) {
      elems_.pop_back();
      return true;
    }
    const size_t pos = lower_pos(c);
    if (pos == elems_.size() || elems_[pos] != c) return false;
    elems_.erase(elems_.begin() + pos);
    return true;
  }
  bool contains(int c) const {
    const size_t pos = lower_pos(c);
    return pos < elems_.size() && elems_[pos] == c;
  }
  int size() const { return static_cast<int>(elems_.size()); }
  bool empty() const { return elems_.empty(); }
  void clear() { elems_.clear(); }
  // Ascending cube indices; callers that change the set while walking it
  // must walk a copy.
  const std::vector<int> &items() const { return elems_; }

 private:
  // Sets up to this size are changed in one pass without data-dependent
  // branches: on most formulas the sets hold a few cubes, and where a cube
  // goes among them is as random as its index.
  static constexpr size_t kSmall = 16;

  // Slot k of the grown set takes max(old[k-1], min(old[k], c)), with
  // old[-1] = -inf and old[n] = +inf: the elements below c stay, c comes
  // next, the rest move up one place.
  bool insert_small(int c) {
    const size_t n = elems_.size();
    elems_.push_back(c);
    int *a = elems_.data();
    bool dup = false;
    for (size_t k = n; k > 0; k--) {
      const int below = a[k - 1];
      dup |= below == c;
      a[k] = std::max(below, std::min(a[k], c));
    }
    a[0] = std::min(a[0], c);
    if (dup) elems_.erase(elems_.begin() + lower_pos(c));  // c was there: drop the copy
    return !dup;
  }
  // Keeps every element other than c, in order.
  bool erase_small(int c) {
    const size_t n = elems_.size();
    int *a = elems_.data();
    size_t kept = 0;
    for (size_t i = 0; i < n; i++) {
      const int x = a[i];
      a[kept] = x;
      kept += x != c;
    }
    if (kept == n) return false;
    elems_.pop_back();
    return true;
  }

  // Number of elements below c, by a binary search whose steps are
  // conditional moves.
  size_t lower_pos(int c) const {
    const int *first = elems_.data();
    const int *base = first;
    size_t n = elems_.size();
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
