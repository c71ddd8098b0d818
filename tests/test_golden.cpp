// Whole runs pinned line by line: the statistics block and, for one run per
// program, the full step trace. Any change to the order of the search (a
// different decision, join or protector) shows up here, so a rework of the
// engine's inner loops can be checked to leave every search as it was.
// The run time is the only line that may differ. The golden files were
// written by the engine before its hot paths were reworked; after an
// intended change of the search they are renewed by running the listed
// command in tests/fixtures/golden and removing the time line.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

using test_support::lines_of;
using test_support::slurp;

struct GoldenRun {
  const char *golden;  // tests/fixtures/golden/<golden>.out and .result.cnf (not .res.cnf: git ignores results)
  const char *root;    // problem files in tests/fixtures/golden
  std::vector<std::string> options;
  int status;
};

std::vector<std::string> without_time_lines(const std::string &text) {
  std::vector<std::string> kept;
  for (const std::string &line : lines_of(text))
    if (line.rfind("total time is ", 0) != 0) kept.push_back(line);
  return kept;
}

class Golden : public test_support::ScratchDir {
 protected:
  void check(const std::string &bin, const GoldenRun &g) {
    const fs::path src = fs::path(FIXTURE_DIR) / "golden";
    for (const char *ext : {".cnf", ".txt", ".clauses"})
      fs::copy_file(src / (std::string(g.root) + ext), dir / (std::string(g.root) + ext),
                    fs::copy_options::overwrite_existing);
    std::vector<std::string> args{g.root};
    args.insert(args.end(), g.options.begin(), g.options.end());
    const fs::path out = dir / "out.log";
    const int status = test_support::shell_status(test_support::run_child(bin, dir, args, out, "/dev/null"));
    const std::string label = std::string(g.golden) + ": " + test_support::options_label(g.options);
    EXPECT_EQ(status, g.status) << label;

    const std::vector<std::string> got = without_time_lines(slurp(out));
    const std::vector<std::string> want = lines_of(slurp(src / (std::string(g.golden) + ".out")));
    ASSERT_FALSE(want.empty()) << label;
    // The first differing line says where the search left its old path.
    for (size_t i = 0; i < got.size() && i < want.size(); ++i)
      ASSERT_EQ(got[i], want[i]) << label << " line " << i + 1;
    EXPECT_EQ(got.size(), want.size()) << label;

    const std::string root(g.root);
    EXPECT_EQ(slurp(dir / (root + ".res.cnf")), slurp(src / (std::string(g.golden) + ".result.cnf"))) << label;
    fs::remove(dir / (root + ".res.cnf"));
  }
};

TEST_F(Golden, KemvoRunsRepeatTheirSearchStepForStep) {
  const GoldenRun runs[] = {
      {"kemvo_par8_traced", "par8-1-c_y8", {"v"}, 0},
      {"kemvo_add4", "add4", {}, 0},
      {"kemvo_mul3_dm_Dl3", "mul3", {"dm", "Dl3"}, 0},
      {"kemvo_fifo_dr_Dr_S5", "fifo2d2_k3", {"dr", "Dr", "S5"}, 0},
      {"kemvo_cmp8_dl_Dm", "cmp8", {"dl", "Dm"}, 0},
      {"kemvo_fifo_m20000", "fifo2d2_k3", {"m20000"}, 1},  // stopped by the D-sequent limit
  };
  for (const GoldenRun &g : runs) check(KEMVO_BIN, g);
}

#ifdef LUNSK_BIN
TEST_F(Golden, LunskRunsRepeatTheirSearchStepForStep) {
  const GoldenRun runs[] = {
      {"lunsk_syncarb_traced", "syncarb5_k1", {"v"}, 0},
      {"lunsk_cmp8", "cmp8", {}, 0},
      {"lunsk_add4", "add4", {}, 0},
      {"lunsk_fifo_m200000", "fifo2d2_k3", {"m200000"}, 1},  // stopped by the step limit
  };
  for (const GoldenRun &g : runs) check(LUNSK_BIN, g);
}
#endif

}  // namespace
