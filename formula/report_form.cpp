/*
 * Keeps one process-wide pointer to the wording table in force, starting at the shared form and
 * never null.
 */
#include "formula/report_form.h"

namespace pqe_core {

const ReportForm kSharedReportForm = {1, false, "", {}, "variable index", true, "clause"};

namespace {
const ReportForm *current = &kSharedReportForm;
}  // namespace

void use_report_form(const ReportForm &f) { current = &f; }

const ReportForm &report_form() { return *current; }

}  // namespace pqe_core
