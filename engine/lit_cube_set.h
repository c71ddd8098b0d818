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
  // Sets up to this size are searched from the back while the tail moves,
  // in one loop: no binary search on a few elements and no memmove call.
  static constexpr size_t kSmall = 16;

  bool insert_small(int c) {
    elems_.push_back(c);
    int *a = elems_.data();
    size_t i = elems_.size() - 1;
    for (; i > 0 && a[i - 1] > c; i--) a[i] = a[i - 1];
    if (i > 0 && a[i - 1] == c) {  // c was there: close the gap again
      elems_.erase(elems_.begin() + i);
      return false;
    }
    a[i] = c;
    return true;
  }
  // From the back, each element moves down one place until c is passed;
  // carry holds the element the last move overwrote.
  bool erase_small(int c) {
    if (elems_.empty()) return false;
    int *a = elems_.data();
    size_t i = elems_.size() - 1;
    int carry = a[i];
    for (; carry > c && i > 0; i--) std::swap(carry, a[i - 1]);
    if (carry == c) {
      elems_.pop_back();
      return true;
    }
    // c is absent: move the tail back up.
    std::copy_backward(a + i, a + elems_.size() - 1, a + elems_.size());
    a[i] = carry;
    return false;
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
