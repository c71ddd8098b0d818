// Independent checker of partial quantifier elimination results.
//
// A problem is a CNF F(X,Y), its free variables Y (every other variable is
// quantified) and a set G of target clauses of F. A result H is correct when
//   (a) every clause of H has free variables only,
//   (b) every clause of H is implied by F, and
//   (c) H and Exists X [F \ G] together are equivalent to Exists X [F].
// The checker decides this exactly by truth tables, so it handles small
// problems only. It deliberately shares no code with the solvers: its own
// readers, its own evaluation.
#pragma once
#include <string>
#include <vector>

namespace pqe_check {

using Clause = std::vector<int>;
using Cnf = std::vector<Clause>;

// F over the variables 1..num_vars, Y and the 0-based indices of G in F.
struct Problem {
  int num_vars = 0;
  Cnf clauses;
  std::vector<int> free_vars;
  std::vector<int> targets;
};

struct Verdict {
  bool ok = false;
  std::string reason;  // why the result is wrong; empty when ok
};

// The truth tables enumerate 2^num_vars assignments.
constexpr int kMaxVars = 24;

// Decides (a) to (c) for the result h of problem p.
Verdict check_result(const Problem &p, const Cnf &h);

// Reads root.cnf, root.txt and root.clauses. The formula must be clean (no
// clause with a repeated or complementary literal, exactly the declared
// number of clauses), the number lists in range; false with a message else.
bool read_problem(const std::string &root, Problem &p, std::string &error);

// Reads a result file: a DIMACS CNF with exactly the declared number of
// clauses, every literal within the declared number of variables.
bool read_result(const std::string &path, Cnf &h, std::string &error);

// Reads a result file and checks it. An unreadable file, or a header whose
// variable count is not the problem's, makes a wrong result.
Verdict check_result_file(const Problem &p, const std::string &path);

// DIMACS form of a clause, "1 -2 0", for messages.
std::string clause_text(const Clause &c);

}  // namespace pqe_check
