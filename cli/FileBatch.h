#pragma once
// barcd batch writing a file per record: the records planned, then drawn on --jobs threads,
// each through its own data set and controls, and written into the folder; results said in
// record order.
#include "cli/RecordOptions.h"

namespace barcd::cli {

// 0 when every record was written, 1 when one failed (each is said). EUsage and EFailed for
// what stops the run before any record is drawn.
int RunFileBatch(TRecordRunOptions& options);

}  // namespace barcd::cli
