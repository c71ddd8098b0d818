// The C interface driven by arbitrary bytes: every call answers with one
// of its documented values, and a finished H passes the library's own
// verifier (a second method, not the one that found it).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pqe/pqe.h"

namespace {

const char *const kStrategyLists[] = {"bp", "bdd", "bp,bdd", "kemvo", "", "bp,bp", "nonsense", nullptr};
const int kNumLists = sizeof kStrategyLists / sizeof kStrategyLists[0];

bool is_status(int r) { return r == PQE_OK || r == PQE_BAD_INPUT; }

// Runs the calls the bytes spell; false once the handle answered wrongly.
bool drive(pqe_solver *s, const uint8_t *data, size_t size) {
  for (size_t i = 0; i + 1 < size; i += 2) {
    const int arg = static_cast<int8_t>(data[i + 1]);
    int r = PQE_OK;
    switch (data[i] % 9) {
      case 0:
        r = pqe_add(s, arg % 13);  // small variables: the runs stay short
        break;
      case 1:
        r = pqe_target(s);
        break;
      case 2:
        r = pqe_free(s, arg % 14);
        break;
      case 3:
        r = pqe_set_num_vars(s, arg % 16);
        break;
      case 4:
        r = pqe_target_index(s, arg % 10);
        break;
      case 5:
        r = pqe_target_all(s);
        break;
      case 6:
        r = pqe_set_jobs(s, arg % 4);
        break;
      case 7:
        r = pqe_set_strategies(s, kStrategyLists[static_cast<uint8_t>(arg) % kNumLists]);
        break;
      default:
        r = pqe_num_clauses(s) < 0 ? -1 : PQE_OK;
        if (pqe_clause(s, arg) != nullptr && (arg < 0 || arg >= pqe_num_clauses(s))) return false;
        break;
    }
    if (!is_status(r)) return false;
    if (r == PQE_BAD_INPUT && pqe_error(s)[0] == '\0') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  pqe_solver *s = pqe_init();
  if (s == nullptr) abort();
  // No helper program is found: a strategy that needs one fails at once,
  // and the runs stay in this process.
  if (pqe_set_helper_dir(s, "/nonexistent") != PQE_OK || pqe_set_strategies(s, "bp") != PQE_OK) abort();
  if (!drive(s, data, size)) abort();
  const int r = pqe_solve(s, 5);
  if (r < PQE_FINISHED || r > PQE_BAD_INPUT) abort();
  if (r == PQE_FINISHED) {
    std::vector<const int *> H;
    for (int i = 0; i < pqe_num_clauses(s); ++i) H.push_back(pqe_clause(s, i));
    std::vector<std::vector<int>> copies;
    for (const int *c : H) {
      if (c == nullptr) abort();
      size_t n = 0;
      while (c[n] != 0) ++n;
      copies.emplace_back(c, c + n + 1);
    }
    std::vector<const int *> kept;
    for (const std::vector<int> &c : copies) kept.push_back(c.data());
    if (pqe_verify(s, kept.data(), static_cast<int>(kept.size()), 10) == PQE_WRONG) abort();
  }
  pqe_release(s);
  return 0;
}
