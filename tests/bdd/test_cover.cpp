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
    const DNF cubes = interval_cover(diagram_of(lower), diagram_of(upper), 1000, none);
    EXPECT_EQ(judge(cubes, lower, upper), "") << "round " << round;
  }
}

TEST(IntervalCover, EndsAndTheCubeLimit) {
  DiagramSession session(kVars, DiagramLimits());
  const StepCheck none = [] {};
  EXPECT_EQ(interval_cover(bddfalse, bddfalse, 10, none), DNF{});
  EXPECT_EQ(interval_cover(bddfalse, bdd_ithvar(0), 10, none), DNF{});
  EXPECT_EQ(interval_cover(bddtrue, bddtrue, 10, none), DNF{CUBE{}});
  EXPECT_EQ(interval_cover(bdd_ithvar(0) & bdd_ithvar(1), bdd_ithvar(0), 10, none), (DNF{CUBE{1}}));
  // Parity of six variables needs 32 cubes.
  bdd parity = bddfalse;
  for (int v = 0; v < kVars; ++v) parity ^= bdd_ithvar(v);
  EXPECT_EQ(interval_cover(parity, parity, 1000, none).size(), 32u);
  EXPECT_THROW(interval_cover(parity, parity, 20, none), DiagramGaveUp);
}

}  // namespace
