// Preprocessing by unit propagation on cubes over quantified variables.
// Free variables are never assigned: the result must stay a formula over them.
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/ExQuant.h"

namespace {

class init_BCP_data {
 public:
  int num_vars = 0;
  std::vector<std::pair<int, int>> Queue;  // (cube index, literal), last taken first
  std::vector<uint8_t> Var_vals;           // 0 false, 1 true, 2 unassigned
  std::vector<uint8_t> Cube_sat;
  std::vector<uint8_t> Yvar_marks;
  DNF Lit_cubes0;
  DNF Lit_cubes1;
  std::vector<int> Sgnl_cubes;     // targets, then cubes that became targets
  std::vector<uint8_t> Sgnl_flags;  // 0 no target, 1 target, 2 already listed
  std::vector<int> New_ind;         // index after the removal of satisfied cubes
  bool sgnl_impl = false;

  init_BCP_data(int nvars, const std::vector<int> &Yvars);
  void fill_up_queue(const DNF &F, bool &unsat);
  void init(const DNF &F, const std::vector<int> &targets);
  bool run_bcp(const DNF &F);
  void rem_lits(DNF &F) const;
  void remove_sat_cubes(DNF &F);
  void renumber(std::vector<int> &cubes) const;
  void form_sgnl_cubes(const DNF &F, std::vector<int> &targets, std::vector<int> &ycubes);
  void form_result(DNF &H, const DNF &F) const;

 private:
  bool xlit(int lit) const { return !Yvar_marks[abs(lit) - 1]; }
  bool has_xlit(const CUBE &C) const;
  const std::vector<int> &cubes_of(int lit) const {
    return lit > 0 ? Lit_cubes1[lit - 1] : Lit_cubes0[-lit - 1];
  }
  // Counts the unassigned literals of C, stopping at 2; last is one of them.
  int unassigned_count(const CUBE &C, int &last) const;
};

init_BCP_data::init_BCP_data(int nvars, const std::vector<int> &Yvars)
    : num_vars(nvars), Yvar_marks(nvars, 0) {
  for (int var : Yvars)
    if (var >= 1 && var <= nvars) Yvar_marks[var - 1] = 1;
}

bool init_BCP_data::has_xlit(const CUBE &C) const {
  for (int lit : C)
    if (xlit(lit)) return true;
  return false;
}

void init_BCP_data::fill_up_queue(const DNF &F, bool &unsat) {
  for (size_t i = 0; i < F.size(); ++i) {
    const CUBE &C = F[i];
    if (C.size() > 1) continue;
    if (C.empty()) {
      unsat = true;
      return;
    }
    if (xlit(C[0])) Queue.emplace_back(static_cast<int>(i), -C[0]);
  }
}

void init_BCP_data::init(const DNF &F, const std::vector<int> &targets) {
  Cube_sat.assign(F.size(), 0);
  Var_vals.assign(num_vars, 2);
  Lit_cubes0.assign(num_vars, std::vector<int>());
  Lit_cubes1.assign(num_vars, std::vector<int>());
  initialize_cube_vects(F, Lit_cubes0, Lit_cubes1);
  Sgnl_flags.assign(F.size(), 0);
  for (int c : targets) {
    Sgnl_cubes.push_back(c);
    Sgnl_flags[c] = 1;
  }
  New_ind.assign(F.size(), -1);
}

int init_BCP_data::unassigned_count(const CUBE &C, int &last) const {
  int count = 0;
  for (int lit : C) {
    if (Var_vals[abs(lit) - 1] != 2) continue;
    last = lit;
    if (++count > 1) break;
  }
  return count;
}

// True on a conflict (a cube whose literals are all true).
bool init_BCP_data::run_bcp(const DNF &F) {
  while (!Queue.empty()) {
    const auto [c, x] = Queue.back();
    Queue.pop_back();
    if (Cube_sat[c]) continue;
    sgnl_impl = Sgnl_flags[c] != 0;
    Var_vals[abs(x) - 1] = x > 0 ? 1 : 0;
    for (int d : cubes_of(x)) {
      if (Cube_sat[d]) continue;
      if (sgnl_impl) {
        // A cube shrunk by an assignment a target forced is a target too.
        Sgnl_flags[d] = 1;
        Sgnl_cubes.push_back(d);
      }
      int u = 0;
      const int count = unassigned_count(F[d], u);
      if (count == 0) {
        Queue.clear();
        return true;
      }
      if (count == 1 && xlit(u)) Queue.emplace_back(d, -u);
    }
    for (int d : cubes_of(-x)) Cube_sat[d] = 1;
  }
  return false;
}

void init_BCP_data::rem_lits(DNF &F) const {
  for (size_t i = 0; i < F.size(); ++i) {
    if (Cube_sat[i]) continue;
    CUBE kept;
    for (int lit : F[i])
      if (Var_vals[abs(lit) - 1] == 2) kept.push_back(lit);
    F[i] = kept;
  }
}

void init_BCP_data::remove_sat_cubes(DNF &F) {
  DNF kept;
  for (size_t i = 0; i < F.size(); ++i) {
    if (Cube_sat[i]) continue;
    New_ind[i] = static_cast<int>(kept.size());
    kept.push_back(std::move(F[i]));
  }
  F = std::move(kept);
}

// Only for cubes over free variables: propagation never satisfies them.
void init_BCP_data::renumber(std::vector<int> &cubes) const {
  for (int &c : cubes) {
    assert(New_ind[c] >= 0);
    c = New_ind[c];
  }
}

// Targets that lost every quantified literal leave the target list; they go
// to ycubes by their new index so that they stay in the result.
void init_BCP_data::form_sgnl_cubes(const DNF &F, std::vector<int> &targets, std::vector<int> &ycubes) {
  targets.clear();
  for (int c : Sgnl_cubes) {
    if (Cube_sat[c] || Sgnl_flags[c] == 2) continue;
    if (Sgnl_flags[c] == 0)
      failure_report("i1nit_BCP", 154, [&] {
        printf("assertion failure\n");
        printf("cube %d is not a signal cube\n", c);
      });
    const int nc = New_ind[c];
    (has_xlit(F[nc]) ? targets : ycubes).push_back(nc);
    Sgnl_flags[c] = 2;
  }
}

void init_BCP_data::form_result(DNF &H, const DNF &F) const {
  for (const CUBE &C : F)
    if (!has_xlit(C)) H.push_back(C);
}

}  // namespace

int ExQuant::proc_unit_X_cubes(DNF &H) {
  init_BCP_data data(num_vars, Yvars);
  bcp_unsat = false;
  data.fill_up_queue(F, bcp_unsat);
  if (bcp_unsat) {
    H.assign(1, CUBE());
    return 0;
  }
  data.init(F, Init_sgnl_cubes);
  if (data.run_bcp(F)) {
    H.assign(1, CUBE());
    bcp_unsat = true;
    return 0;
  }
  data.rem_lits(F);
  data.remove_sat_cubes(F);
  data.renumber(Sgnl_ycubes);
  data.form_sgnl_cubes(F, Init_sgnl_cubes, Prepr_ycubes);
  if (Init_sgnl_cubes.empty()) {
    bcp_solved = true;
    data.form_result(H, F);
    return 0;
  }
  return 1;
}
