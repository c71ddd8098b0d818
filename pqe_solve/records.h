// The clause stream from bp to the race: native ints, each clause as its
// length and its literals, then kEndOfClauses once solve_bp has returned.
// pqe-bp-worker writes it to its standard output.
#pragma once
#include <cstddef>
#include <string>

#include "formula/types.h"

// Root of the problem files in a helper program's directory: p.cnf, p.txt
// and p.clauses.
constexpr char kHelperRoot[] = "p";

bool send_clause(int fd, const CUBE &C);
bool send_end_of_clauses(int fd);

// Decodes the stream as its bytes arrive.
class RecordReader {
 public:
  explicit RecordReader(int num_vars) : num_vars_(num_vars) {}

  // Appends the complete clauses among the bytes so far to out; false with
  // why() set on a malformed record.
  bool feed(const char *data, size_t size, DNF &out);
  // The closing record has arrived.
  bool ended() const { return ended_; }
  const std::string &why() const { return why_; }

 private:
  bool fail(const std::string &why);

  const int num_vars_;
  std::string pending_;  // bytes of records not complete yet
  bool ended_ = false;
  std::string why_;
};
