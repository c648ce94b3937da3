#pragma once
// barcd batch --pdf --sheet: the records planned, then printed one label each on label
// sheets through the report component; each label judged as a file of its own would be.
#include "cli/RecordOptions.h"

namespace barcd::cli {

// 0 when every label was printed, 1 when one failed (each is said). EUsage and EFailed for
// what stops the run, and then no sheet is written.
int RunSheetBatch(TRecordRunOptions& options);
// check --sheet or --label-size: the records judged on the sheet's labels as batch prints
// them, nothing written; 0 when every one can be drawn.
int RunSheetCheck(TRecordRunOptions& options);

}  // namespace barcd::cli
