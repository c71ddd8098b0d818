// Clash counts of one cube against many others: the one cube is marked in
// hash_table_aux once, at the first count, instead of once per pair.
#pragma once
#include <cassert>
#include <cstdlib>

#include "formula/hsh_tbl.h"
#include "formula/types.h"

class ClashBase {
 public:
  ClashBase(const CUBE &base, int num_vars) : base_(base), num_vars_(num_vars) {}
  ~ClashBase() {
    if (marked_) hash_table_aux.done_using();
  }
  ClashBase(const ClashBase &) = delete;
  ClashBase &operator=(const ClashBase &) = delete;

  // The clash count of the base cube and C: 0, 1, or 2 for two or more.
  int distance(const CUBE &C) {
    if (!marked_) mark_base();
    int clashes = 0;
    for (int lit : C) {
      assert(abs(lit) <= num_vars_);
      if (hash_table_aux.marked(index(-lit)) && ++clashes == 2) break;
    }
    return clashes;
  }

 private:
  void mark_base() {
    hash_table_aux.change_marker();
    hash_table_aux.started_using();
    for (int lit : base_) {
      assert(abs(lit) <= num_vars_);
      hash_table_aux.mark(index(lit));
    }
    marked_ = true;
  }
  // -v at v-1, v at num_vars+v-1.
  int index(int lit) const { return lit < 0 ? -lit - 1 : num_vars_ + lit - 1; }

  const CUBE &base_;
  const int num_vars_;
  bool marked_ = false;
};
