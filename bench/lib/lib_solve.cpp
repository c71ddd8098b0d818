// pqe-lib-solve: one problem solved in-process through the shared library,
// for the benchmark to set beside pqe-solve. Usage:
//   pqe-lib-solve root [-t seconds] [-j jobs] [-s bp,kemvo,lunsk] [--set NAME=VALUE]
// Writes H to root.res.cnf; exit status 0 finished, 1 not finished, 3 bad
// input or command line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <pqe/pqe.hpp>

namespace {

bool write_result(const std::string &path, const pqe::Problem &p, const std::vector<pqe::Clause> &H) {
  std::ofstream out(path);
  out << "p cnf " << p.num_vars() << ' ' << H.size() << '\n';
  for (const pqe::Clause &C : H) {
    for (int lit : C) out << lit << ' ';
    out << "0\n";
  }
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc % 2 != 0) {
    fprintf(stderr, "usage: pqe-lib-solve root [-t seconds] [-j jobs] [-s list] [--set NAME=VALUE]\n");
    return 3;
  }
  try {
    pqe::Options o;
    for (int i = 2; i + 1 < argc; i += 2) {
      const std::string opt = argv[i], val = argv[i + 1];
      if (opt == "-t")
        o.set("time", val);
      else if (opt == "-j")
        o.set("jobs", val);
      else if (opt == "-s")
        o.strategies = pqe::parse_strategies(val);
      else if (opt == "--set" && val.find('=') != std::string::npos)
        o.set(val.substr(0, val.find('=')), val.substr(val.find('=') + 1));
      else
        throw pqe::InputError("unknown option " + opt);
    }
    const std::string root = argv[1];
    const pqe::Problem p = pqe::Problem::read_files(root);
    const pqe::Result r = pqe::solve(p, o);
    if (!write_result(root + ".res.cnf", p, r.clauses)) {
      fprintf(stderr, "pqe-lib-solve: cannot write %s.res.cnf\n", root.c_str());
      return 3;
    }
    printf("winner: %s\n|H| = %zu\n", r.stats.winner.c_str(), r.clauses.size());
    const bool finished = r.status == pqe::Status::FINISHED;
    printf(finished ? "successful termination\n" : "not finished\n");
    return finished ? 0 : 1;
  } catch (const std::exception &e) {
    fprintf(stderr, "pqe-lib-solve: %s\n", e.what());
    return 3;
  }
}
