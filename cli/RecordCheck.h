#pragma once
// barcd check: the plan of a batch and each record's verdict, one line per record with a
// problem on standard output; nothing is written.
#include "cli/RecordOptions.h"

namespace barcd::cli {

// 0 when every record can be drawn as it says, 1 otherwise.
int RunCheck(TRecordRunOptions& options);

}  // namespace barcd::cli
