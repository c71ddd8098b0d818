// The interval cover on random intervals over a few variables, judged point
// by point: the cover lies in the interval, covers its lower end, and no
// cube can be dropped or shortened.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "bdd/cover.h"
#include "bdd/session.h"

using namespace pqe_core;

namespace {

constexpr int kVars = 6;
constexpr uint32_t kPoints = 1u << kVars;

// A function as the set of its points: bit p of the mask.
typedef uint64_t Table;

bool holds(const CUBE &cube, uint32_t point) {
  for (int lit : cube)
    if ((((point >> (std::abs(lit) - 1)) & 1) != 0) != (lit > 0)) return false;
  return true;
}

Table table_of(const CUBE &cube) {
  Table t = 0;
  for (uint32_t p = 0; p < kPoints; ++p)
    if (holds(cube, p)) t |= Table(1) << p;
  return t;
}

// Diagram variable v - 1 for problem variable v, as the tables have it.
VarMap identity(int n) {
  VarMap map;
  map.diagram.assign(n + 1, -1);
  for (int v = 1; v <= n; ++v) map.add(v);
  return map;
}

bdd diagram_of(Table t) {
  bdd f = bddfalse;
  for (uint32_t p = 0; p < kPoints; ++p) {
    if (!((t >> p) & 1)) continue;
    bdd point = bddtrue;
    for (int v = 0; v < kVars; ++v) point &= ((p >> v) & 1) ? bdd_ithvar(v) : bdd_nithvar(v);
    f |= point;
  }
  return f;
}

// "" when cubes is an irredundant cover of a function in [lower, upper].
std::string judge(const DNF &cubes, Table lower, Table upper) {
  Table all = 0;
  std::vector<Table> tables;
  for (const CUBE &c : cubes) {
    tables.push_back(table_of(c));
    all |= tables.back();
    if (tables.back() & ~upper) return "a cube leaves the upper end";
  }
  if (lower & ~all) return "a point of the lower end is not covered";
  for (size_t i = 0; i < cubes.size(); ++i) {
    Table others = 0;
    for (size_t j = 0; j < cubes.size(); ++j)
      if (j != i) others |= tables[j];
    if (!(lower & ~others)) return "a cube can be dropped";
    for (size_t k = 0; k < cubes[i].size(); ++k) {
      CUBE shorter = cubes[i];
      shorter.erase(shorter.begin() + static_cast<long>(k));
      if (!(table_of(shorter) & ~upper)) return "a literal can be left out of a cube";
    }
  }
  return "";
}

TEST(IntervalCover, LiesInTheIntervalAndIsIrredundant) {
  std::mt19937_64 rng(5);
  DiagramSession session(kVars, DiagramLimits());
  const StepCheck none = [] {};
  for (int round = 0; round < 400; ++round) {
    // Sparse, dense and in-between functions; upper takes lower and more.
    const Table lower = rng() & rng() & (round % 3 == 0 ? rng() : ~Table(0));
    const Table upper = lower | (rng() & (round % 2 == 0 ? rng() : ~Table(0)));
    const DNF cubes = interval_cover(diagram_of(lower), diagram_of(upper), identity(kVars), session, none);
    EXPECT_EQ(judge(cubes, lower, upper), "") << "round " << round;
  }
}

TEST(IntervalCover, Ends) {
  DiagramSession session(kVars, DiagramLimits());
  const StepCheck none = [] {};
  const VarMap map = identity(kVars);
  EXPECT_EQ(interval_cover(bddfalse, bddfalse, map, session, none), DNF{});
  EXPECT_EQ(interval_cover(bddfalse, bdd_ithvar(0), map, session, none), DNF{});
  EXPECT_EQ(interval_cover(bddtrue, bddtrue, map, session, none), DNF{CUBE{}});
  EXPECT_EQ(interval_cover(bdd_ithvar(0) & bdd_ithvar(1), bdd_ithvar(0), map, session, none), (DNF{CUBE{1}}));
  // Parity of six variables needs 32 cubes.
  bdd parity = bddfalse;
  for (int v = 0; v < kVars; ++v) parity ^= bdd_ithvar(v);
  EXPECT_EQ(judge(interval_cover(parity, parity, map, session, none), Table(0x6996966996696996),
                  Table(0x6996966996696996)),
            "");
}

// The cubes come out in problem variables: diagram variable k stands for
// the k-th variable of the map, here 5, 2, 9.
TEST(IntervalCover, CubesNameProblemVariables) {
  DiagramSession session(3, DiagramLimits());
  VarMap map;
  map.diagram.assign(10, -1);
  for (int v : {5, 2, 9}) map.add(v);
  const bdd lower = bdd_ithvar(0) & bdd_nithvar(2);
  EXPECT_EQ(interval_cover(lower, lower, map, session, [] {}), (DNF{CUBE{-9, 5}}));
}

// Parity of n variables needs 2^(n-1) cubes of n literals: with 22, some
// 2 M cubes, over 100 MB spelled out. Under a budget of 4,096 nodes
// (160 KB) the cover gives up, having held no more than the budget.
TEST(IntervalCover, TheBudgetBoundsTheCoversMemory) {
  const int n = 22;
  DiagramLimits tight;
  tight.max_nodes = 4096;
  DiagramSession session(n, tight);
  bdd parity = bddfalse;
  for (int v = 0; v < n; ++v) parity ^= bdd_ithvar(v);
  EXPECT_THROW(interval_cover(parity, parity, identity(n), session, [] {}), DiagramGaveUp);
  const DiagramStats st = session.stats();
  EXPECT_GT(st.peak_held_bytes, 0);
  EXPECT_LE(st.peak_held_bytes + st.peak_nodes * kBytesPerNode, tight.max_nodes * kBytesPerNode);
}

}  // namespace
