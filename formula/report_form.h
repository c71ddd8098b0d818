// How the running program words its failure reports and reading errors,
// and the status it ends with: one table per program, handed over by its
// front end at start (use_report_form). Until then the shared form holds:
// the readers' own words and status 1.
#pragma once

namespace pqe_core {

// The reading faults, each with the line a full report names.
enum ReadFault {
  kOpenFault,
  kEofFault,
  kFormatFault,
  kHeaderRangeFault,
  kLiteralRangeFault,
  kBadTokenFault,
  kVarRangeFault,
  kTooManyCubesFault,
  kListCharFault,
  kListNumberFault,
  kUnterminatedFault,
  kHeaderTextFault,   // literals after the header's counts
  kTooFewCubesFault,  // fewer clauses than the header declares
  kNotTextFault,      // a NUL byte
  kReadFailFault,     // the system could not read the file (a folder)
  kNumReadFaults
};

struct ReportForm {
  int error_status;  // exit status of failure reports and input errors
  // The full form: every failed check prints the report's header (source,
  // line, step count) and its longer details, and so does a reading error.
  // The plain form: a report opens with the check's own words, and a few
  // checks and the reading errors print their own lines only.
  bool full_reports;
  // Full form: the source and lines a reading error names.
  const char *read_src;
  int read_lines[kNumReadFaults];
  // The reader's words for a literal beyond the header's count, and whether
  // it warns of a repeated literal in a clause.
  const char *var_range_words;
  bool warn_repeated_literal;
  // What the reader's messages call a clause.
  const char *clause_word;
};

// The readers' own words, status 1, plain reports.
extern const ReportForm kSharedReportForm;

// The form of this process from now on; f must outlive its use.
void use_report_form(const ReportForm &f);
const ReportForm &report_form();

// Exit status of failure reports and input errors.
inline int error_status() { return report_form().error_status; }
// Exit status of a run that stopped at a limit, in both solvers.
const int kUnfinishedStatus = 1;

}  // namespace pqe_core
