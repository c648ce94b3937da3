#pragma once
// Records drawn on several threads, their results passed on in record order. Each thread
// has a worker of its own (its own data set, data source and controls) and takes records
// w + 1, w + 1 + threads, ...; a thread runs at most Window records ahead of the first
// result not yet passed on, so the results waiting stay few however long the run.
#include <functional>
#include <memory>

#include "cli/RecordReporter.h"

namespace barcd::cli {

class TRecordWorker {
public:
    virtual ~TRecordWorker() = default;
    virtual TResult Record(long k) = 0;
};

struct TWorkerRun {
    long Count = 0;
    int Threads = 1;
    // No record after the one that makes this many failures, in record order, is started;
    // 0: the run goes on whatever fails.
    long MaxFailures = 0;
    // Made on the thread that uses it.
    std::function<std::unique_ptr<TRecordWorker>()> MakeWorker;
    // In record order, one call at a time; after a stop, what was done is passed on in
    // order, gaps and all.
    std::function<void(long, const TResult&)> Emit;
    // After each record, from its thread.
    std::function<void()> Step;
};

// Runs the records; what a worker threw is thrown again once every thread stopped. Once
// Interrupted(), each thread finishes its record and takes no other.
void RunRecordWorkers(const TWorkerRun& run);

}  // namespace barcd::cli
