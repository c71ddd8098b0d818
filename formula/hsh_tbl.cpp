#include "formula/hsh_tbl.h"

#include <algorithm>
#include <cassert>

namespace pqe_core {

hsh_tbl hash_table_lits, hash_table_aux, hash_table_cubes, hash_table_cubes1;

// Past this value the stamps are cleared once, so the marker never overflows.
static const int kMaxMarker = 1000000;

void hsh_tbl::init(int n) {
  marker = 1;
  Marks.assign(n, 0);
  in_use = false;
}

void hsh_tbl::change_marker() {
  assert(!in_use);
  if (marker < kMaxMarker) {
    ++marker;
    return;
  }
  clean();
}

void hsh_tbl::started_using() {
  assert(in_use == false);
  in_use = true;
}

void hsh_tbl::clean() {
  marker = 1;
  std::fill(Marks.begin(), Marks.end(), 0);
}

}  // namespace pqe_core
