// The DIMACS reader on arbitrary bytes: it must either keep clauses that
// respect the header or end the program with a reading error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "formula/program_io.h"
#include "fuzz/exits.h"
#include "tests/program_texts.h"

using namespace pqe_core;

namespace {

// What a reader that returned must guarantee.
void check_kept_clauses(const DNF &F, int nvars) {
  for (const CUBE &C : F) {
    std::set<int> vars;
    for (int lit : C) {
      if (lit == 0 || std::abs(static_cast<int64_t>(lit)) > nvars) abort();
      if (!vars.insert(std::abs(lit)).second) abort();  // repeated or complementary literal kept
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Both programs' variants of the reader: they differ in messages and status.
  use_report_form(*texts_of(size % 2 ? Program::LUNSK : Program::KEMVO).report);
  const int status = fuzz::catch_exit(
      [&] {
        FILE *fp = fmemopen(const_cast<uint8_t *>(data), size, "r");
        if (fp == nullptr) return 0;  // fmemopen refuses an empty buffer
        DNF F;
        int nvars = -1;
        const int res = read_dimacs1(fp, F, nvars);
        if ((res != 0 && res != 1) || nvars < 0) abort();
        check_kept_clauses(F, nvars);
        return 0;
      });
  fuzz::require_status(status, {0, error_status()});
  return 0;
}
