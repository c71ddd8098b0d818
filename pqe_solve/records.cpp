/*
 * Carries clauses between processes as runs of native ints. The sending half builds a whole record
 * before writing it. The reading half gathers arriving bytes in pending_, decodes each record that
 * is complete and keeps the remainder for the next call. The first fault ends a feed with its
 * reason in why_.
 */
#include "pqe_solve/records.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace {

const int kEndOfClauses = -1;

// One write may take only part of the data or be interrupted by a signal, so this loops on what is
// left.
bool write_all(int fd, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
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

bool RecordReader::fail(const std::string &why) {
  why_ = why;
  return false;
}

// A clause of H never repeats a variable, so no record is longer than the
// problem's variable count; that bounds what a broken stream can make us
// hold.
bool RecordReader::feed(const char *data, size_t size, DNF &out) {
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
    if (len < 0 || len > num_vars_) return fail("a record of length " + std::to_string(len));
    // An incomplete record stays whole in pending_: the ints 2, 5 wait for the second literal.
    if (at + 1 + static_cast<size_t>(len) > n) break;
    CUBE C(ints.begin() + at + 1, ints.begin() + at + 1 + len);
    for (int lit : C)
      if (lit == 0 || lit == INT_MIN) return fail("the literal " + std::to_string(lit));
    out.push_back(std::move(C));
    at += 1 + len;
  }
  pending_.erase(0, at * sizeof(int));
  // Once ended_ is set the loop above is skipped, so bytes from a later call fail here too.
  if (ended_ && !pending_.empty()) return fail("bytes after the closing record");
  return true;
}
