// The checks and command-line helpers that several programs share, and the
// report of a check that the two solvers stop at differently.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/options.h"
#include "formula/console.h"
#include "formula/problem.h"
#include "tests/test_support.h"
#include "tests/program_texts.h"

using namespace pqe_core;

namespace {

TEST(SharedChecks, FirstOutsideFindsTheFirstEntryOutOfRangeInListOrder) {
  struct Row {
    std::vector<int> v;
    int lo, hi;
    int want_pos;  // -1: every entry fits
  } rows[] = {
      {{}, 1, 3, -1},
      {{1, 2, 3}, 1, 3, -1},
      {{2, 0, 9}, 1, 3, 1},   // below the range, before one above it
      {{2, 4, 0}, 1, 3, 1},   // above the range, before one below it
      {{0}, 0, -1, 0},        // an empty range (a formula without clauses)
  };
  for (const Row &r : rows) {
    const int *p = first_outside(r.v, r.lo, r.hi);
    EXPECT_EQ(p == nullptr ? -1 : static_cast<int>(p - r.v.data()), r.want_pos) << ::testing::PrintToString(r.v);
  }
}

TEST(SharedChecks, DropRepeatsKeepsTheFirstOfEachInPlace) {
  std::vector<int> v = {3, 1, 3, 2, 1, 3};
  drop_repeats(v);
  EXPECT_EQ(v, (std::vector<int>{3, 1, 2}));
}

TEST(OptionHelpers, WholeInt64TakesASignedNumberAndNothingElse) {
  struct Row {
    const char *text;
    bool ok;
    int64_t value;
  } rows[] = {
      {"12", true, 12},
      {"-3", true, -3},
      {"+4", true, 4},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"", false, 0},
      {" 5", false, 0},
      {"5x", false, 0},
      {"-", false, 0},
  };
  for (const Row &r : rows) {
    int64_t v = 0;
    EXPECT_EQ(whole_int64(r.text, v), r.ok) << '"' << r.text << '"';
    if (r.ok) {
      EXPECT_EQ(v, r.value) << r.text;
    }
  }
}

TEST(OptionHelpers, XvarLettersAndFileNameLimit) {
  const std::pair<char, XvarDecMode> letters[] = {{'r', XVAR_RAND},
                                                  {'s', XVAR_TRIV},
                                                  {'t', XVAR_MAX_ACT_SGNL_CUBES},
                                                  {'m', XVAR_MAX_ACT_CUBES},
                                                  {'l', XVAR_LIT_ACTIVITY}};
  for (const auto &[letter, want] : letters) {
    XvarDecMode mode = XVAR_RAND;
    EXPECT_TRUE(xvar_mode_of_letter(letter, mode)) << letter;
    EXPECT_EQ(mode, want) << letter;
  }
  XvarDecMode mode = XVAR_LIT_ACTIVITY;
  EXPECT_FALSE(xvar_mode_of_letter('q', mode));
  EXPECT_FALSE(xvar_mode_of_letter('\0', mode));
  // 91 + ".res.cnf" and the terminating NUL fill the 100 characters exactly.
  EXPECT_TRUE(fits_file_name(std::string(91, 'a'), ".res.cnf"));
  EXPECT_FALSE(fits_file_name(std::string(92, 'a'), ".res.cnf"));
}

// Runs report in a death-test child of the given program.
void report_as(Program p, void (*report)()) {
  speak_as(p);
  test_support::stdout_to_stderr();
  report();
}

void two_form_report() {
  report_in_form("s1rc", 77, "kemvo: check failed\n", [] {
    check_words("plain words\n");
    printf("detail line\n");
  });
}

// A check of the search names the line of the program's table.
void table_line_report() { failure_report("s2rc", engine_texts().lines.bad_jump, [] { printf("detail\n"); }); }

using SharedReportsDeathTest = ::testing::Test;

TEST_F(SharedReportsDeathTest, OnlyTheFullFormGivesTheHeaderAndOnlyThePlainFormItsWords) {
  EXPECT_EXIT(report_as(Program::KEMVO, two_form_report), testing::ExitedWithCode(1),
              "^kemvo: check failed\nplain words\ndetail line\n$");
  EXPECT_EXIT(report_as(Program::LUNSK, two_form_report), testing::ExitedWithCode(100),
              "^s1rc, line 77, assertion failure\ngcount = [0-9]+\ndetail line\n$");
}

TEST_F(SharedReportsDeathTest, EachProgramReportsTheLineOfItsTable) {
  EXPECT_EXIT(report_as(Program::KEMVO, table_line_report), testing::ExitedWithCode(1),
              "^s2rc, line 48, assertion failure\ngcount = [0-9]+\ndetail\n$");
  EXPECT_EXIT(report_as(Program::LUNSK, table_line_report), testing::ExitedWithCode(100),
              "^s2rc, line 56, assertion failure\ngcount = [0-9]+\ndetail\n$");
}

}  // namespace
