// Marker table: a set over small integer indices that is emptied in O(1)
// by raising the marker.
#pragma once
#include <vector>

namespace pqe_core {

struct hsh_tbl {
  int marker = 1;
  std::vector<int> Marks;
  bool in_use = false;

  void init(int n);
  void change_marker();
  void started_using();
  void done_using() { in_use = false; }
  void add_elem() { Marks.push_back(marker); }
  void clean();
  int size() const { return static_cast<int>(Marks.size()); }

  bool marked(int i) const { return Marks[i] == marker; }
  void mark(int i) { Marks[i] = marker; }
};

// The four tables of a program (sized by ExQuant::initialize).
extern hsh_tbl hash_table_lits, hash_table_aux, hash_table_cubes, hash_table_cubes1;

}  // namespace pqe_core
