// The record workers driven directly, with workers that draw nothing, on two threads: the
// first draws the odd records, the second the even ones. A thread runs a window of results
// ahead of a slow record and no further, goes on once that record comes in, and stops at an
// interrupt, at the failures allowed and at an error.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cli/Interrupt.h"
#include "cli/RecordWorkers.h"

using namespace barcd::cli;

namespace {

// The even records a thread may draw ahead of record 1 before it waits (records 2 to 4096).
constexpr long EvenRecordsAhead = 2048;

struct TRun {
    std::mutex Lock;
    std::condition_variable Drawn;
    long Even = 0;  // even records drawn
    long Failing = 0;  // the record that fails
    long EvenWhenRecordOneCame = 0;
    std::vector<long> Emitted;
    // Before an odd record is drawn, and after it was passed on, on its thread.
    std::function<void(long)> BeforeOdd, AfterOdd;
    TWorkerRun Run;

    // Until the even records drawn are at least count, then a while for the thread drawing
    // them to pass its last result on and wait.
    void WaitForEven(long count) {
        std::unique_lock guard(Lock);
        Drawn.wait_for(guard, std::chrono::seconds(20), [&] { return Even >= count; });
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
};

thread_local long LastRecord = 0;

class TWorker : public TRecordWorker {
public:
    explicit TWorker(TRun& run) : R(run) {}
    TResult Record(long k) override {
        LastRecord = k;
        if (k % 2 == 1 && R.BeforeOdd) R.BeforeOdd(k);
        if (k % 2 == 0) {
            std::lock_guard guard(R.Lock);
            ++R.Even;
            R.Drawn.notify_all();
        }
        return TResult(k == R.Failing ? TOutcome::Failed : TOutcome::Written);
    }

private:
    TRun& R;
};

std::shared_ptr<TRun> MakeRun(long count) {
    auto run = std::make_shared<TRun>();
    run->Run.Count = count;
    run->Run.Threads = 2;
    TRun* r = run.get();
    run->Run.MakeWorker = [r] { return std::make_unique<TWorker>(*r); };
    run->Run.Emit = [r](long k, const TResult&) { r->Emitted.push_back(k); };
    run->Run.Step = [r] {
        if (LastRecord % 2 == 1 && r->AfterOdd) r->AfterOdd(LastRecord);
    };
    return run;
}

// Runs it; false when it has not ended after 15 s (its threads are then left waiting, holding
// what they use). What it threw goes into thrown.
bool Ends(const std::shared_ptr<TRun>& run, std::exception_ptr* thrown = nullptr) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread runner([run, done] {
        try {
            RunRecordWorkers(run->Run);
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    if (finished.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
        runner.detach();
        return false;
    }
    runner.join();
    try {
        finished.get();
    } catch (...) {
        if (!thrown) throw;
        *thrown = std::current_exception();
    }
    return true;
}

TEST(RecordWorkersTest, AThreadAWindowAheadOfASlowRecordGoesOnOnceItComesIn) {
    const TInterruptScope scope;  // not interrupted
    // Record 1 comes in once the second thread waits before record 4098, the last; then the
    // first thread draws every odd record, each passing results on.
    auto run = MakeRun(2 * EvenRecordsAhead + 2);
    run->BeforeOdd = [r = run.get()](long k) {
        if (k != 1) return;
        r->WaitForEven(EvenRecordsAhead);
        std::lock_guard guard(r->Lock);
        r->EvenWhenRecordOneCame = r->Even;
    };
    ASSERT_TRUE(Ends(run)) << "a thread waits for a turn no one gives it";
    EXPECT_EQ(run->EvenWhenRecordOneCame, EvenRecordsAhead) << "no further ahead than that";
    ASSERT_EQ(run->Emitted.size(), static_cast<std::size_t>(run->Run.Count));
    for (long k = 1; k <= run->Run.Count; ++k) ASSERT_EQ(run->Emitted[k - 1], k);
}

TEST(RecordWorkersTest, AThreadWaitingForItsTurnStopsAtAnInterrupt) {
    const TInterruptScope scope;
    // The second thread waits before record 4098 behind record 1, then before 4102 behind
    // record 5; the interrupt comes once record 3 was passed on, so record 5 is never drawn.
    auto run = MakeRun(2 * EvenRecordsAhead + 100);
    run->BeforeOdd = [r = run.get()](long k) {
        if (k == 1) r->WaitForEven(EvenRecordsAhead);
    };
    run->AfterOdd = [r = run.get()](long k) {
        if (k != 3) return;
        r->WaitForEven(EvenRecordsAhead + 2);
        ::raise(SIGINT);
    };
    ASSERT_TRUE(Ends(run)) << "an interrupted run did not stop";
    // What was done is passed on in order, gaps and all.
    ASSERT_GE(run->Emitted.size(), 5u);
    EXPECT_EQ(std::vector<long>(run->Emitted.begin(), run->Emitted.begin() + 5),
              (std::vector<long>{1, 2, 3, 4, 6}));
}

TEST(RecordWorkersTest, AStopAtTheFailuresAllowedTakesNoRecordAThreadWaitsToDraw) {
    const TInterruptScope scope;
    // Record 1 fails once the second thread waits before record 4098: 4098 is never drawn.
    auto run = MakeRun(2 * EvenRecordsAhead + 2);
    run->Run.MaxFailures = 1;
    run->Failing = 1;
    run->BeforeOdd = [r = run.get()](long k) {
        if (k == 1) r->WaitForEven(EvenRecordsAhead);
    };
    ASSERT_TRUE(Ends(run));
    EXPECT_EQ(run->Even, EvenRecordsAhead);
    ASSERT_GE(run->Emitted.size(), 3u);
    EXPECT_EQ(std::vector<long>(run->Emitted.begin(), run->Emitted.begin() + 3),
              (std::vector<long>{1, 2, 4}));
}

TEST(RecordWorkersTest, AWorkerThatCannotBeMadeStopsTheRunAndItsErrorIsThrownAgain) {
    const TInterruptScope scope;
    // The second worker asked for fails; the first is given once that error is in, and draws
    // nothing, whichever thread it is for (tried a few times, for the first thread to get it).
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto run = MakeRun(10);
        auto made = std::make_shared<std::atomic<int>>(0);
        run->Run.MakeWorker = [r = run.get(), made]() -> std::unique_ptr<TRecordWorker> {
            if ((*made)++ == 1) throw std::runtime_error("no data");
            for (int i = 0; i < 5000 && *made < 2; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return std::make_unique<TWorker>(*r);
        };
        std::exception_ptr thrown;
        ASSERT_TRUE(Ends(run, &thrown));
        ASSERT_TRUE(thrown) << "the worker's error is thrown again";
        EXPECT_THROW(std::rethrow_exception(thrown), std::runtime_error);
        EXPECT_EQ(run->Emitted, std::vector<long>{});
    }
    // A run of one record makes one worker, however many threads it may have.
    auto run = MakeRun(1);
    run->Run.Threads = 4;
    auto made = std::make_shared<std::atomic<int>>(0);
    run->Run.MakeWorker = [r = run.get(), made] {
        ++*made;
        return std::make_unique<TWorker>(*r);
    };
    ASSERT_TRUE(Ends(run));
    EXPECT_EQ(*made, 1);
    EXPECT_EQ(run->Emitted, std::vector<long>{1});
}

}  // namespace
