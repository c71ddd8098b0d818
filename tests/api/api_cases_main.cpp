// api_cases list: the table of api_cases.h, one JSON object per line:
//   {"name": ..., "num_vars": n, "free": [...], "targets": [...] or null,
//    "clauses": [[...], ...]}  (targets null: every clause, full elimination)
// api_cases check NAME: reads H from standard input (literals, each clause
// ended by 0) and judges it with the truth-table checker: prints "correct"
// and exits 0, or "wrong: <why>" and exits 1; 2 on a bad call or bad H.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tests/api/api_cases.h"

namespace {

void print_list(const std::vector<int> &v) {
  std::cout << '[';
  for (size_t i = 0; i < v.size(); i++) std::cout << (i ? ", " : "") << v[i];
  std::cout << ']';
}

void print_case(const api_cases::Case &c) {
  std::cout << "{\"name\": \"" << c.name << "\", \"num_vars\": " << c.problem.num_vars << ", \"free\": ";
  print_list(c.problem.free_vars);
  std::cout << ", \"targets\": ";
  if (c.all_targets)
    std::cout << "null";
  else
    print_list(c.problem.targets);
  std::cout << ", \"clauses\": [";
  for (size_t i = 0; i < c.problem.clauses.size(); i++) {
    std::cout << (i ? ", " : "");
    print_list(c.problem.clauses[i]);
  }
  std::cout << "]}\n";
}

// Clauses of whole-word decimal literals, each ended by 0.
bool read_h(std::istream &in, pqe_check::Cnf &h, std::string &error) {
  pqe_check::Clause clause;
  std::string word;
  while (in >> word) {
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < -INT_MAX || v > INT_MAX) {
      error = "not a literal: '" + word + "'";
      return false;
    }
    if (v == 0) {
      h.push_back(clause);
      clause.clear();
    } else {
      clause.push_back(static_cast<int>(v));
    }
  }
  if (!clause.empty()) error = "the last clause has no 0";
  return clause.empty();
}

int check(const std::string &name) {
  for (const api_cases::Case &c : api_cases::cases()) {
    if (c.name != name) continue;
    pqe_check::Cnf h;
    std::string error;
    if (!read_h(std::cin, h, error)) {
      std::cout << "bad H: " << error << "\n";
      return 2;
    }
    const pqe_check::Verdict v = pqe_check::check_result(c.problem, h);
    std::cout << (v.ok ? "correct" : "wrong: " + v.reason) << "\n";
    return v.ok ? 0 : 1;
  }
  std::cout << "no case " << name << "\n";
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "list" && argc == 2) {
    for (const api_cases::Case &c : api_cases::cases()) print_case(c);
    return 0;
  }
  if (mode == "check" && argc == 3) return check(argv[2]);
  std::cerr << "usage: api_cases list | api_cases check NAME < H\n";
  return 2;
}
