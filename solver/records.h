// The clause stream from a helper (bp, bdd) to the race: native ints, each
// clause as its length and its literals, then kEndOfClauses once the
// strategy has returned. A line of text for the log, or the reason the
// strategy gave up (which closes the stream), goes as a marker, its length
// in bytes and the bytes padded to whole ints. The workers write it to
// their standard output.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "formula/types.h"

namespace pqe_core {

// Root of the problem files in a helper program's directory: p.cnf, p.txt
// and p.clauses.
constexpr char kHelperRoot[] = "p";

bool send_clause(int fd, const CUBE &C);
bool send_end_of_clauses(int fd);
bool send_line(int fd, const std::string &line);
bool send_failure(int fd, const std::string &why);

// Decodes the stream as its bytes arrive.
class RecordReader {
 public:
  explicit RecordReader(int num_vars) : num_vars_(num_vars) {}

  // Appends the complete clauses among the bytes so far to out, and the
  // complete lines to lines; false with why() set on a malformed record.
  bool feed(const char *data, size_t size, DNF &out, std::vector<std::string> &lines);
  // The closing record has arrived.
  bool ended() const { return ended_; }
  // Why the strategy gave up, once its record has arrived; else "".
  const std::string &gave_up() const { return gave_up_; }
  const std::string &why() const { return why_; }

 private:
  bool fail(const std::string &why);
  // The text of a record at ints[at]; false when it is not complete yet.
  bool text_at(const std::vector<int> &ints, size_t &at, std::string &text);

  const int num_vars_;
  std::string pending_;  // bytes of records not complete yet
  bool ended_ = false;
  std::string gave_up_;
  std::string why_;
};

}  // namespace pqe_core
