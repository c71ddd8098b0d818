// The set of cubes whose current D-sequent contains one literal. Kept as a
// sorted vector: membership and iteration in ascending cube index are what
// the joins need; sets stay small, so insertion by shifting is cheap.
#pragma once
#include <algorithm>
#include <vector>

class LitCubeSet {
 public:
  bool insert(int c) {
    if (elems_.empty() || elems_.back() < c) {  // newer cubes come last: no search
      elems_.push_back(c);
      return true;
    }
    auto it = std::lower_bound(elems_.begin(), elems_.end(), c);
    if (it != elems_.end() && *it == c) return false;
    elems_.insert(it, c);
    return true;
  }
  bool erase(int c) {
    if (!elems_.empty() && elems_.back() == c) {
      elems_.pop_back();
      return true;
    }
    auto it = std::lower_bound(elems_.begin(), elems_.end(), c);
    if (it == elems_.end() || *it != c) return false;
    elems_.erase(it);
    return true;
  }
  bool contains(int c) const { return std::binary_search(elems_.begin(), elems_.end(), c); }
  int size() const { return static_cast<int>(elems_.size()); }
  bool empty() const { return elems_.empty(); }
  void clear() { elems_.clear(); }
  // Ascending cube indices; callers that change the set while walking it
  // must walk a copy.
  const std::vector<int> &items() const { return elems_; }

 private:
  std::vector<int> elems_;
};
