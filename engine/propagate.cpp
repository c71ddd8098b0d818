// Assignments, unit propagation and the queues of unit cubes.
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "engine/ExQuant.h"

namespace {

// Number of unassigned literals of C, counted up to two (the scan stops
// there); u receives the last unassigned literal seen.
int count_unassigned(const ExQuant &q, const CUBE &C, int &u) {
  int n = 0;
  for (int l : C) {
    if (q.assigned(abs(l))) continue;
    u = l;
    if (++n == 2) break;
  }
  return n;
}

// Takes pairs (cube, literal) off the back of a unit-cube queue, dropping
// those that went stale, and hands the first live one to propagation.
bool take_unit_pair(ExQuant &q, std::vector<int> &queue, bool check_state) {
  while (queue.size() >= 2) {
    const int lit = queue.back();
    const int cube_ind = queue[queue.size() - 2];
    queue.resize(queue.size() - 2);
    if (q.assigned(abs(lit))) continue;
    if (check_state && q.Cube_info[cube_ind].state != ACTIVE) continue;
    q.create_impl_var_node(cube_ind, lit);
    return true;
  }
  return false;
}

// Looks, from the newest entry back, for a derived cube that has become
// unit on a variable of the current mode's kind; the X side looks at
// X-cubes, the Y side at Y-cubes. Entries with two or more free literals
// are dropped: they are found again through propagation if they become unit.
bool find_last_cnfl_unit(ExQuant &q, bool ycubes) {
  std::vector<int> &L = q.Last_cnfl_cubes;
  bool marked = false;
  bool found = false;
  for (size_t i = L.size(); i-- > 0;) {
    const int cube_ind = L[i];
    const CubeInfo &info = q.Cube_info[cube_ind];
    if (info.state != ACTIVE || (info.type == Y_CUBE) != ycubes || q.F[cube_ind].empty()) continue;
    int u = 0;
    const int n = count_unassigned(q, q.F[cube_ind], u);
    if (n >= 2) {
      L[i] = -1;
      marked = true;
    } else if (n == 1 && q.is_xvar(abs(u)) != ycubes) {
      q.create_impl_var_node(cube_ind, -u);
      found = true;
      break;
    }
  }
  if (marked) remove_marked_elems(L);
  return found;
}

// Every cube index of F in increasing order.
struct AllCubes {
  struct iterator {
    int i;
    int operator*() const { return i; }
    iterator &operator++() {
      ++i;
      return *this;
    }
    bool operator!=(const iterator &o) const { return i != o.i; }
  };
  int n;
  iterator begin() const { return {0}; }
  iterator end() const { return {n}; }
};

// Fills a queue with the pairs (cube, forced literal) of the active unit
// cubes of one kind among cands, in increasing cube index.
template <class Cands>
void collect_unit_cubes(ExQuant &q, bool ycubes, const Cands &cands, std::vector<int> &queue) {
  queue.clear();
  for (const int i : cands) {
    const CubeInfo &info = q.Cube_info[i];
    if (info.state != ACTIVE || (info.type == Y_CUBE) != ycubes || q.F[i].empty()) continue;
    int u = 0;
    if (count_unassigned(q, q.F[i], u) != 1) continue;
    const int assgn = -u;
    if (ycubes) {
      assert(q.Var_state[abs(assgn) - 1].xvar == 0);
    } else if (!q.is_xvar(abs(assgn))) {
      assert(false);
    }
    queue.push_back(i);
    queue.push_back(assgn);
  }
}

}  // namespace

AlgState ExQuant::bcp_state() {
  if (bcp_mode != 2) Bcp_sgnl_cubes.clear();
  Bcp_check_cubes.clear();
  if (run_bcp() == 0) {
    ++num_cnfls;
    return BCP_CNFL;
  }
  std::vector<int> &R = Blocked_buf;
  R.clear();
  confirm_sgnl_cubes(Bcp_sgnl_cubes, R, curr_depth);
  check_for_new_red_cubes(R);
  check_for_new_red_cubes(Bcp_check_cubes);
  return DECISION_MAKING;
}

int ExQuant::run_bcp() {
  bool first = true;
  while (Impl_queue.size() >= 2) {
    const int lit = Impl_queue.back();
    const int cube_ind = Impl_queue[Impl_queue.size() - 2];
    Impl_queue.resize(Impl_queue.size() - 2);
    const int v = abs(lit);
    if (cube_ind >= 0) {
      const CubeState st = Cube_info[cube_ind].state;
      if (st == SATISFIED || st == REDUNDANT) continue;
    }
    // In YVAR-MODE no X variable gets a value; the switch of mode finds
    // such a unit cube again if it is still unit.
    if (yvar_mode && is_xvar(v)) continue;
    // Only create_node makes a node on its LEFT branch, and only for a
    // decision (no implying cube).
    bool decision = false;
    if (first && (bcp_mode == 1 || bcp_mode == 2)) {
      make_node_assgn(lit);
      if (bcp_mode == 2 && cube_ind >= 0 && Cube_info[cube_ind].signal) add_bcp_sgnl_cubes(lit, curr_depth);
    } else {
      create_node(cube_ind, lit);
      decision = cube_ind < 0;
    }
    first = false;
    if (is_xvar(v))
      ++num_assgn_xvars;
    else
      ++num_assgn_yvars;
    if (verbose && engine_texts().trace_steps) {
      print_bcp_assgn(lit);
      if (cube_ind >= 0) print_bcp_unit_cube(cube_ind);
    }
    const int c = make_one_assignment(lit, lit_cubes(lit), lit_cubes(-lit));
    if (c >= 0) {
      empty_cube_index = c;
      Impl_queue.clear();
      return 0;
    }
    if (decision) add_dseqs_dec_node(lit);
  }
  return 1;
}

int ExQuant::make_one_assignment(int lit, const std::vector<int> &L1, const std::vector<int> &L2) {
  for (int c : L1) {
    if (Cube_info[c].state != ACTIVE) continue;
    int u = 0;
    const int n = count_unassigned(*this, F[c], u);
    if (n == 0) return c;
    if (n == 1) {
      Impl_queue.push_back(c);
      Impl_queue.push_back(-u);
    }
  }
  for (int c : L2) {
    if (Cube_info[c].state != ACTIVE) continue;
    check_sat_cube_in(c, lit);
    Bcp_check_cubes.push_back(c);
  }
  return -1;
}

void ExQuant::form_unit_xcube_queue() {
  // While no X variable is assigned, a unit X-cube is a cube with a single
  // X literal; otherwise every cube may be one.
  if (num_assgn_xvars == 0)
    collect_unit_cubes(*this, false, One_xlit_cubes, Unit_xcubes);
  else
    collect_unit_cubes(*this, false, AllCubes{static_cast<int>(F.size())}, Unit_xcubes);
}

void ExQuant::form_unit_ycube_queue() { collect_unit_cubes(*this, true, Ycube_inds, Unit_ycubes); }

void ExQuant::note_unit_cand(int cube_ind) {
  const CUBE &C = F[cube_ind];
  if (Cube_info[cube_ind].type == Y_CUBE) {
    Ycube_inds.push_back(cube_ind);
    return;
  }
  int xlits = 0;
  for (int l : C) xlits += is_xvar(abs(l));
  if (xlits == 1) One_xlit_cubes.push_back(cube_ind);
}

void ExQuant::create_impl_var_node(int cube_ind, int lit) {
  create_node(cube_ind, lit);
  // The node exists now; propagation makes (and counts) the assignment.
  Var_state[curr_node().var - 1].val = 2;
  Impl_queue.clear();
  Impl_queue.push_back(cube_ind);
  Impl_queue.push_back(lit);
  bcp_mode = 2;
}

bool ExQuant::unit_cube_assgn_xvar() {
  return take_unit_pair(*this, Unit_xcubes, true) || find_last_cnfl_unit(*this, false);
}

bool ExQuant::unit_cube_assgn_yvar() {
  return take_unit_pair(*this, Unit_ycubes, false) || find_last_cnfl_unit(*this, true);
}

void ExQuant::update_last_cnfl_cubes() {
  bool marked = false;
  for (int &cube_ind : Last_cnfl_cubes) {
    if (Cube_info[cube_ind].type == Y_CUBE) continue;
    cube_ind = -1;
    marked = true;
  }
  if (marked) remove_marked_elems(Last_cnfl_cubes);
}

void ExQuant::print_bcp_assgn(int lit) {
  printf("    BCP: making assignment %s%c%d at depth %d\n", lit < 0 ? "~" : "", is_xvar(abs(lit)) ? 'x' : 'y',
         abs(lit), curr_depth);
}

void ExQuant::print_bcp_unit_cube(int cube_ind) {
  printf("derived from cube ");
  if (Cube_info[cube_ind].signal) printf("*");
  printf("F[%d]: ", cube_ind);
  print_cube1(F[cube_ind], true);
}
