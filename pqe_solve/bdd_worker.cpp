// pqe-bdd-worker: strategy bdd, always as a helper process: the diagram
// package keeps its tables in globals, and a process can be killed in the
// middle of a diagram operation where a thread cannot. Usage:
//   pqe-bdd-worker DIR [MAX_NODES]
// (see worker.h); MAX_NODES is the node budget of the diagrams.
#include <cerrno>
#include <cstdlib>

#include "pqe_solve/bdd.h"
#include "pqe_solve/worker.h"

namespace {

// The budget, or "" with the message when arg is not a positive count.
std::string budget_of(const std::string &arg, int64_t &nodes) {
  if (arg.empty()) return "";
  char *end = nullptr;
  errno = 0;
  const long long n = strtoll(arg.c_str(), &end, 10);
  if (errno != 0 || end == arg.c_str() || *end != '\0' || n < 1)
    return "the node budget must be a positive count, not \"" + arg + "\"";
  nodes = n;
  return "";
}

}  // namespace

int main(int argc, char **argv) {
  return run_worker(argc, argv, "pqe-bdd-worker",
                    [](const PqeProblem &p, const std::string &arg, const ClauseSink &sink,
                       const std::function<void(const std::string &)> &log) {
                      BddOptions opts;
                      const std::string bad = budget_of(arg, opts.limits.max_nodes);
                      if (!bad.empty()) return bad;
                      opts.log = log;
                      try {
                        solve_bdd(p, opts, sink);
                      } catch (const DiagramGaveUp &e) {
                        return std::string(e.what());
                      }
                      return std::string();
                    });
}
