// The record workers driven directly, with workers that draw nothing: results passed on in
// record order whatever thread made them, and a thread held a window ahead of a slow record
// taken on again once that record comes in.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/RecordWorkers.h"

using namespace barcd::cli;

namespace {

// Record 1 is drawn only once the other thread has drawn this many: it then runs as far ahead
// of the first result not yet passed on as a thread may go (records 2 to 4096), and waits.
constexpr long AheadOfRecordOne = 2048;

struct TSlowFirstRecord {
    std::mutex Lock;
    std::condition_variable Stepped;
    long Others = 0;
    std::vector<long> Emitted;
};

class TSlowFirstWorker : public TRecordWorker {
public:
    explicit TSlowFirstWorker(TSlowFirstRecord& state) : State(state) {}
    TResult Record(long k) override {
        if (k == 1) {
            std::unique_lock guard(State.Lock);
            State.Stepped.wait_for(guard, std::chrono::seconds(20),
                                   [&] { return State.Others >= AheadOfRecordOne; });
            guard.unlock();
            // Time for the other thread to pass its last result on and start waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return TResult(TOutcome::Written);
    }

private:
    TSlowFirstRecord& State;
};

TEST(RecordWorkersTest, AThreadAWindowAheadOfASlowRecordGoesOnOnceItComesIn) {
    // Two threads: the second draws every even record, runs ahead of record 1 and waits before
    // the last one, 4098; the first then draws every odd record, each passing results on.
    auto state = std::make_shared<TSlowFirstRecord>();
    auto run = std::make_shared<TWorkerRun>();
    run->Count = 2 * AheadOfRecordOne + 2;
    run->Threads = 2;
    run->MakeWorker = [state] { return std::make_unique<TSlowFirstWorker>(*state); };
    run->Emit = [state](long k, const TResult&) { state->Emitted.push_back(k); };
    run->Step = [state] {
        std::lock_guard guard(state->Lock);
        ++state->Others;
        state->Stepped.notify_all();
    };
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread runner([run, done] {
        RunRecordWorkers(*run);
        done->set_value();
    });
    if (finished.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
        runner.detach();  // it holds what it uses; the process ends with it
        FAIL() << "the run did not end: a thread waits for a turn no one gives it";
    }
    runner.join();
    ASSERT_EQ(state->Emitted.size(), static_cast<std::size_t>(run->Count));
    for (long k = 1; k <= run->Count; ++k) ASSERT_EQ(state->Emitted[k - 1], k);
}

}  // namespace
