// LitCubeSet against std::set: the joins rely on its contents and on its
// ascending order, so every answer and the walk are checked after each step.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "engine/lit_cube_set.h"

namespace {

void expect_same(const LitCubeSet &s, const std::set<int> &ref) {
  EXPECT_EQ(s.items(), std::vector<int>(ref.begin(), ref.end()));
  EXPECT_EQ(s.size(), static_cast<int>(ref.size()));
  EXPECT_EQ(s.empty(), ref.empty());
}

TEST(LitCubeSet, SmallSetsAnswerLikeAnOrderedSet) {
  struct Step {
    bool insert;
    int cube;
    bool changed;
  };
  // Hits and misses at the front, the middle and the back, and on an empty set.
  const std::vector<Step> steps = {
      {false, 4, false}, {true, 5, true},  {true, 5, false}, {true, 2, true},   {true, 9, true},
      {true, 7, true},   {true, 0, true},  {true, 7, false}, {false, 3, false}, {false, 10, false},
      {false, 0, true},  {false, 7, true}, {false, 9, true}, {false, 9, false}, {true, 1, true},
      {false, 2, true},  {false, 1, true}, {false, 5, true}, {false, 5, false}, {true, 3, true}};
  LitCubeSet s;
  std::set<int> ref;
  for (const Step &st : steps) {
    SCOPED_TRACE(st.cube);
    EXPECT_EQ(st.insert ? s.insert(st.cube) : s.erase(st.cube), st.changed);
    if (st.insert)
      ref.insert(st.cube);
    else
      ref.erase(st.cube);
    expect_same(s, ref);
    for (int c = -1; c <= 11; c++) EXPECT_EQ(s.contains(c), ref.count(c) == 1) << c;
  }
}

TEST(LitCubeSet, RandomInsertsAndErasesKeepTheSetAndItsOrder) {
  std::mt19937 rng(15);
  for (int range : {3, 17, 24, 200}) {
    LitCubeSet s;
    std::set<int> ref;
    for (int step = 0; step < 4000; step++) {
      const int c = static_cast<int>(rng() % range);
      const bool insert = rng() % 3 != 0;
      const bool changed = insert ? ref.insert(c).second : ref.erase(c) == 1;
      ASSERT_EQ(insert ? s.insert(c) : s.erase(c), changed) << "range " << range << " step " << step;
      ASSERT_EQ(s.contains(c), ref.count(c) == 1);
    }
    expect_same(s, ref);
    s.clear();
    EXPECT_TRUE(s.empty());
  }
}

}  // namespace
