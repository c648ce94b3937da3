#include "cli/RecordWorkers.h"

#include "cli/Interrupt.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace barcd::cli {

namespace {

// Results handed in by any thread, passed on in record order.
class TOrderedResults {
public:
    static constexpr long Window = 4096;

    explicit TOrderedResults(std::function<void(long, const TResult&)> emit)
        : Emit(std::move(emit)) {}

    void Put(long record, TResult result) {
        std::lock_guard guard(Lock);
        Pending.emplace(record, std::move(result));
        const long before = Next;
        while (!Pending.empty() && Pending.begin()->first == Next) {
            Emit(Next, Pending.begin()->second);
            Pending.erase(Pending.begin());
            ++Next;
        }
        if (Next != before) Moved.notify_all();
    }
    // Until record may be drawn, the run stops, or a signal came; false when the run stops
    // first.
    bool WaitForTurn(long record, const std::atomic<long>& stopAt) {
        std::unique_lock guard(Lock);
        Moved.wait(guard, [&] {
            return record < Next + Window || record > stopAt.load() || Interrupted();
        });
        return record <= stopAt.load();
    }
    void Wake() {
        std::lock_guard guard(Lock);
        Moved.notify_all();
    }
    void Flush() {
        std::lock_guard guard(Lock);
        for (auto& [record, result] : Pending) Emit(record, result);
        Pending.clear();
    }

private:
    std::mutex Lock;
    std::condition_variable Moved;
    const std::function<void(long, const TResult&)> Emit;
    std::map<long, TResult> Pending;
    long Next = 1;
};

struct TShared {
    explicit TShared(const TWorkerRun& run)
        : Run(run), Results([this](long k, const TResult& r) { Passed(k, r); }) {}

    const TWorkerRun& Run;
    std::atomic<long> StopAt{LONG_MAX};
    long Failures = 0;  // passed on so far, with the results' lock held
    TOrderedResults Results;
    std::mutex FatalLock;
    std::exception_ptr Fatal;

    // In record order. A stop here needs no wake: passing a result on wakes the waiters.
    void Passed(long k, const TResult& r) {
        Run.Emit(k, r);
        if (r.Outcome != TOutcome::Failed || Run.MaxFailures == 0) return;
        if (++Failures == Run.MaxFailures) {
            long at = StopAt.load();
            while (k < at && !StopAt.compare_exchange_weak(at, k)) {
            }
        }
    }
    void Work(int w, int threads) {
        const std::unique_ptr<TRecordWorker> worker = Run.MakeWorker();
        for (long k = w + 1; k <= Run.Count; k += threads) {
            // Interrupted: the record in hand was finished, no other is taken. A thread that
            // stops wakes the waiters: one may wait behind a record it will not draw, and a
            // signal wakes no one.
            if (k > StopAt.load() || Interrupted() || !Results.WaitForTurn(k, StopAt) ||
                Interrupted()) {
                Results.Wake();
                return;
            }
            Results.Put(k, worker->Record(k));
            if (Run.Step) Run.Step();
        }
    }
    void Fail() {
        {
            std::lock_guard guard(FatalLock);
            if (!Fatal) Fatal = std::current_exception();
            StopAt = 0;
        }
        Results.Wake();
    }
};

}  // namespace

void RunRecordWorkers(const TWorkerRun& run) {
    TShared shared(run);
    const int threads = static_cast<int>(std::min<long>(run.Threads, std::max<long>(run.Count, 1)));
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&shared, w, threads] {
            try {
                shared.Work(w, threads);
            } catch (...) {
                shared.Fail();
            }
        });
    for (auto& t : workers) t.join();
    shared.Results.Flush();
    if (shared.Fatal) std::rethrow_exception(shared.Fatal);
}

}  // namespace barcd::cli
