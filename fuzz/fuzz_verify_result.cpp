// pqe-verify's reading of a result file on arbitrary bytes, then its
// verdict on what it read against the truth tables of the independent
// checker: the verifier must never call a wrong H right, or a right one
// wrong.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "formula/dimacs.h"
#include "fuzz/exits.h"
#include "pqe/pqe.hpp"
#include "tests/pqe_check.h"

using namespace pqe_core;

namespace {

// y1 = x2 = y3; the targets are the link x2 = y3, so H must say y1 = y3.
const pqe_check::Problem kChain = {3, {{-1, 2}, {1, -2}, {-2, 3}, {2, -3}}, {1, 3}, {2, 3}};

pqe::Problem library_problem() {
  pqe::Problem p;
  p.set_num_vars(kChain.num_vars);
  for (size_t i = 0; i < kChain.clauses.size(); ++i) p.add_clause(kChain.clauses[i], i >= 2);
  for (int v : kChain.free_vars) p.add_free(v);
  return p;
}

bool within(const DNF &H, int nvars) {
  for (const CUBE &C : H)
    for (int lit : C)
      if (std::abs(lit) > nvars) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *fp = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (fp == nullptr) return 0;  // fmemopen refuses an empty buffer
  DNF H;
  int nvars = 0;
  bool clean = true;
  ReadError err;
  if (!parse_dimacs(fp, "h.cnf", H, nvars, clean, err, ReadWarning())) {
    if (err.message().empty()) abort();
    return 0;
  }
  // The truth tables know only F's variables; H over others is refused by
  // the verifier's first stage, which the checker's (a) decides alike.
  if (!within(H, kChain.num_vars) || H.size() > 64) return 0;
  pqe::VerifyOptions vo;
  vo.time_limit = 10;
  const pqe::Verification v = pqe::verify(library_problem(), H, vo);
  if (v.verdict == pqe::Verdict::UNKNOWN) return 0;
  const pqe_check::Verdict truth = pqe_check::check_result(kChain, H);
  if (truth.ok != (v.verdict == pqe::Verdict::VERIFIED)) {
    fuzz::report("verifier says %s, the truth tables %s (%s)\n", pqe::verdict_name(v.verdict),
                 truth.ok ? "right" : "wrong", truth.reason.c_str());
    abort();
  }
  return 0;
}
