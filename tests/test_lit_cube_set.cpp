// LitCubeSet against std::set: the joins rely on its contents and on its
// ascending order, so every answer and the walk are checked after each step.
// Both forms of the four-slot operations run the same cases.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "engine/lit_cube_set.h"

namespace {

template <class Set>
void expect_same(const Set &s, const std::set<int> &ref) {
  EXPECT_EQ(s.items().to_vector(), std::vector<int>(ref.begin(), ref.end()));
  EXPECT_EQ(s.size(), static_cast<int>(ref.size()));
  EXPECT_EQ(s.empty(), ref.empty());
}

template <class Set>
class LitCubeSetTest : public ::testing::Test {};
using SetForms = ::testing::Types<LitCubeSet, BasicLitCubeSet<PlainLanes>>;
TYPED_TEST_SUITE(LitCubeSetTest, SetForms);

TYPED_TEST(LitCubeSetTest, SmallSetsAnswerLikeAnOrderedSet) {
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
  TypeParam s;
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

TYPED_TEST(LitCubeSetTest, RandomInsertsAndErasesKeepTheSetAndItsOrder) {
  std::mt19937 rng(15);
  for (int range : {3, 17, 24, 200}) {
    TypeParam s;
    std::set<int> ref;
    for (int step = 0; step < 4000; step++) {
      const int c = static_cast<int>(rng() % range);
      const bool insert = rng() % 3 != 0;
      const bool changed = insert ? ref.insert(c).second : ref.erase(c) == 1;
      ASSERT_EQ(insert ? s.insert(c) : s.erase(c), changed) << "range " << range << " step " << step;
      ASSERT_EQ(s.contains(c), ref.count(c) == 1);
      if (range <= 24) expect_same(s, ref);  // small rows: every slot after every step
    }
    expect_same(s, ref);
    s.clear();
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.insert(range - 1));  // a cleared set takes cubes again
    expect_same(s, {range - 1});
  }
}

}  // namespace
