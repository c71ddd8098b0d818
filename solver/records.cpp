/*
 * Packs clauses and text into int records on a descriptor, and turns the bytes back into clauses
 * and lines. Each sender builds its whole record in memory before write_all sends it.
 * RecordReader::feed keeps unfinished bytes in pending_, so chunks may split anywhere, even inside
 * an int. Once either closing record has set ended_, any further byte is an error.
 */
#include "solver/records.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace pqe_core {

namespace {

// Negative, so that no marker can be taken for a clause length; length 0 is the empty clause.
const int kEndOfClauses = -1;
const int kLine = -2;
const int kGaveUp = -3;
// Longer texts are cut: a line is for a person to read.
const size_t kMaxText = 4096;

bool write_all(int fd, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    // A signal before any byte was written loses nothing, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool send_clause(int fd, const CUBE &C) {
  std::vector<int> record;
  record.reserve(C.size() + 1);
  record.push_back(static_cast<int>(C.size()));
  record.insert(record.end(), C.begin(), C.end());
  return write_all(fd, record.data(), record.size() * sizeof(int));
}

bool send_end_of_clauses(int fd) { return write_all(fd, &kEndOfClauses, sizeof kEndOfClauses); }

namespace {

bool send_text(int fd, int marker, const std::string &text) {
  const size_t size = std::min(text.size(), kMaxText);
  // The size rounds up to whole ints and the zero fill is the padding: with 4-byte ints, 5 bytes
  // of text take 2 ints after the 2 of the header.
  std::vector<int> record(2 + (size + sizeof(int) - 1) / sizeof(int), 0);
  record[0] = marker;
  record[1] = static_cast<int>(size);
  memcpy(record.data() + 2, text.data(), size);
  return write_all(fd, record.data(), record.size() * sizeof(int));
}

}  // namespace

bool send_line(int fd, const std::string &line) { return send_text(fd, kLine, line); }
bool send_failure(int fd, const std::string &why) { return send_text(fd, kGaveUp, why); }

bool RecordReader::fail(const std::string &why) {
  why_ = why;
  return false;
}

bool RecordReader::text_at(const std::vector<int> &ints, size_t &at, std::string &text) {
  if (at + 2 > ints.size()) return false;
  const size_t size = static_cast<size_t>(ints[at + 1]);
  const size_t words = (size + sizeof(int) - 1) / sizeof(int);
  // at has not moved yet, so feed keeps the record from its marker on and tries again with more
  // bytes.
  if (at + 2 + words > ints.size()) return false;
  text.assign(reinterpret_cast<const char *>(ints.data() + at + 2), size);
  at += 2 + words;
  return true;
}

// A clause of H never repeats a variable, so no record is longer than the
// problem's variable count, and no text is longer than kMaxText; that
// bounds what a broken stream can make us hold.
bool RecordReader::feed(const char *data, size_t size, DNF &out, std::vector<std::string> &lines) {
  pending_.append(data, size);
  const size_t n = pending_.size() / sizeof(int);
  std::vector<int> ints(n);
  memcpy(ints.data(), pending_.data(), n * sizeof(int));
  size_t at = 0;
  while (at < n && !ended_) {
    const int len = ints[at];
    if (len == kEndOfClauses) {
      ended_ = true;
      ++at;
      break;
    }
    if (len == kLine || len == kGaveUp) {
      // Checked before text_at turns the length into a size_t, where a negative one would become
      // huge.
      if (at + 1 < n && (ints[at + 1] < 0 || static_cast<size_t>(ints[at + 1]) > kMaxText))
        return fail("a text of length " + std::to_string(ints[at + 1]));
      std::string text;
      if (!text_at(ints, at, text)) break;
      if (len == kLine) lines.push_back(text);
      if (len == kGaveUp) {
        gave_up_ = text.empty() ? "gave up" : text;
        ended_ = true;
        break;
      }
      continue;
    }
    if (len < 0 || len > num_vars_) return fail("a record of length " + std::to_string(len));
    // With ints 2 5 -7 3 1, the clause {5, -7} is taken and at is 3; the next record needs 7 ints,
    // so 3 1 waits in pending_.
    if (at + 1 + static_cast<size_t>(len) > n) break;
    CUBE C(ints.begin() + at + 1, ints.begin() + at + 1 + len);
    for (int lit : C)
      if (lit == 0 || lit == INT_MIN) return fail("the literal " + std::to_string(lit));
    out.push_back(std::move(C));
    at += 1 + len;
  }
  // A malformed record returns before this, so after false the reader must not be fed again:
  // clauses already in out would be decoded twice.
  pending_.erase(0, at * sizeof(int));
  if (ended_ && !pending_.empty()) return fail("bytes after the closing record");
  return true;
}

}  // namespace pqe_core
