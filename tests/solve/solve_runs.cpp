#include "tests/solve/solve_runs.h"

#include <algorithm>
#include <cstdlib>

namespace solve_test {

void SolveDir::SetUp() {
  ScratchDir::SetUp();
  tmp = dir / "tmp";
  fs::create_directory(tmp);
}

Outcome SolveDir::run(const std::vector<std::string> &args, const std::string &bin, int timeout_s) {
  const fs::path out = dir / "stdout.log", err = dir / "stderr.log";
  // The children take the environment as it is when they start.
  setenv("TMPDIR", tmp.c_str(), 1);
  const test_support::ChildRun child = test_support::run_child(bin, dir, args, out, err, timeout_s);
  unsetenv("TMPDIR");
  Outcome r;
  r.status = child.timed_out ? -1 : test_support::shell_status(child);
  r.out = test_support::slurp(out);
  r.err = test_support::slurp(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

void SolveDir::copy_problem(const fs::path &root, const std::string &as) {
  for (const char *ext : {".cnf", ".txt", ".clauses"})
    fs::copy_file(root.string() + ext, dir / (as + ext), fs::copy_options::overwrite_existing);
}

Outcome SolveDir::verify(const std::string &root, const std::string &result, bool implied_only) {
  std::string judged = root;
  if (implied_only) {
    judged = root + ".implied";
    fs::copy_file(dir / (root + ".cnf"), dir / (judged + ".cnf"), fs::copy_options::overwrite_existing);
    fs::copy_file(dir / (root + ".txt"), dir / (judged + ".txt"), fs::copy_options::overwrite_existing);
    test_support::write_file(dir / (judged + ".clauses"), "");
  }
  const Outcome r = run({judged, result}, PQE_VERIFY_BIN);
  if (implied_only)
    for (const char *ext : {".cnf", ".txt", ".clauses"}) fs::remove(dir / (judged + ext));
  return r;
}

std::vector<std::string> SolveDir::left_in_tmp() const {
  std::vector<std::string> names;
  for (const fs::directory_entry &e : fs::directory_iterator(tmp)) names.push_back(e.path().filename());
  return names;
}

std::vector<std::string> SolveDir::files_besides(const std::vector<std::string> &expected) const {
  std::vector<std::string> names;
  for (const fs::directory_entry &e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    if (name != "tmp" && std::find(expected.begin(), expected.end(), name) == expected.end())
      names.push_back(name);
  }
  return names;
}

fs::path bench_instance(const std::string &name) { return fs::path(BENCH_DIR) / name; }

}  // namespace solve_test
