// SPDX-License-Identifier: BSD-2-Clause
#include "parallel_scan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "walk.h"

namespace plx::cli {
namespace {

// Results that may wait for the one before them, per worker: room for a
// slow file (a large compound document) to hold the head while the other
// workers go on, and a bound on memory whatever the size of the walk.
constexpr unsigned kPendingPerWorker = 16;
// Most jobs a worker claims at once. A cached file takes a few
// microseconds, about the cost of putting a thread to sleep and waking it:
// claims of several files, and wakes only when a sleeper is needed, keep
// the threads from meeting for each file.
constexpr std::uint64_t kClaimMost = 8;
// How long the calling thread waits for a result before it looks at the
// stop flag again: a signal does not end a wait on a condition variable.
constexpr std::chrono::milliseconds kStopLook{100};
constexpr std::uint64_t kNoPosition = UINT64_MAX;

enum class JobKind {
    File,          // a worker identifies it
    Ready,         // its result came with it (a failure, a special file, standard input)
    WalkedBefore,  // a directory met again: a message, no result
};

struct Job {
    JobKind kind = JobKind::Ready;
    std::string path;
    std::string identity;  // File
    bool followLink = true;  // File
    Identification result;
};

// A ring of jobs in walk order, and three positions in it: pushed_ (the
// walk's next), started_ (the workers' next claim) and taken_ (the calling
// thread's next); taken_ <= started_ <= pushed_ <= taken_ + size. A job's
// slot is written by the walk before pushed_ passes it, by the worker that
// claimed it until its done flag is set, and read by the calling thread
// until taken_ passes it: the positions and done flags are atomic, so a
// slot changes hands without the lock, and a claim moves started_ by a
// compare-and-swap. The lock guards every wait; a thread that changes what
// another may wait for takes it only when that one says it is waiting.
class OrderedScan : public WalkVisitor {
public:
    OrderedScan(const Options& options, unsigned workers, ScanSteps* steps)
        : options_(options),
          steps_(steps),
          workers_(workers),
          ring_(static_cast<std::size_t>(workers) * kPendingPerWorker),
          done_(ring_.size()) {}

    bool Run(unsigned workers) {
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < workers; ++i) {
            std::thread worker;
            if (!StartWorkerThread(&worker, [this] { Work(); })) break;
            threads.push_back(std::move(worker));
        }
        std::thread walk;
        if (threads.empty() || !StartWorkerThread(&walk, [this] { Walk(); })) {
            Cancel();
            for (std::thread& thread : threads) thread.join();
            return false;
        }
        Take();
        Cancel();
        walk.join();
        for (std::thread& thread : threads) thread.join();
        return true;
    }

    // The walk's visits, on its thread.
    void File(const std::string& path, const std::string& identity, bool followLink) override {
        Job job;
        job.kind = JobKind::File;
        job.path = path;
        job.identity = identity;
        job.followLink = followLink;
        Push(std::move(job), false);
    }

    // A pipe or device read on purpose, and standard input, are read here
    // in their turn, once every result before them is written, as on one
    // thread: their reads may wait for a writer that is waiting for those
    // results, and a call that waits must not hold back the calls of the
    // files before it.
    void Special(const std::string& path, EntryKind kind) override {
        if (WaitForEveryResult()) PushReady(path, steps_->IdentifySpecial(path, kind));
    }

    void StandardInput() override {
        if (WaitForEveryResult()) PushReady("-", steps_->IdentifyStandardInput());
    }

    void WalkedBefore(const std::string& path) override {
        Job job;
        job.kind = JobKind::WalkedBefore;
        job.path = path;
        Push(std::move(job), true);
    }

    void Failure(const std::string& path, int error) override { PushReady(path, FailureOf(error)); }

    // Asked before every entry: no lock.
    bool Stopped() const override { return cancelled_.load() || StopSignal() != 0; }

private:
    std::size_t Index(std::uint64_t position) const { return static_cast<std::size_t>(position % ring_.size()); }
    Job& Slot(std::uint64_t position) { return ring_[Index(position)]; }
    std::atomic<bool>& Done(std::uint64_t position) { return done_[Index(position)]; }

    void PushReady(const std::string& path, Identification result) {
        Job job;
        job.path = path;
        job.result = std::move(result);
        Push(std::move(job), true);
    }

    // Waits for room in the ring; a job pushed after the scan was
    // cancelled is dropped, as the walk stops at its next look.
    void Push(Job job, bool ready) {
        if (pushed_.load() - taken_.load() >= ring_.size() && !WaitFor([this] {
                return pushed_.load() - taken_.load() < ring_.size();
            })) {
            return;
        }
        if (cancelled_.load()) return;
        const std::uint64_t position = pushed_.load();
        Slot(position) = std::move(job);
        Done(position).store(ready);
        pushed_.store(position + 1);
        if (ready) {
            if (position == taken_.load()) WakeTaker();
            return;
        }
        // A busy worker looks for more before it sleeps: a sleeper is woken
        // when none is busy, or when the files waiting make a claim.
        if (sleeping_.load() > 0 && (busy_.load() == 0 || position + 1 - started_.load() >= kClaimMost)) {
            const std::lock_guard<std::mutex> lock(mutex_);
            work_.notify_one();
        }
    }

    // The walk's wait for the calling thread: false when the scan was
    // cancelled.
    template <typename Ready>
    bool WaitFor(Ready ready) {
        std::unique_lock<std::mutex> lock(mutex_);
        walkWaiting_.store(true);
        room_.wait(lock, [&] { return cancelled_.load() || ready(); });
        walkWaiting_.store(false);
        return !cancelled_.load();
    }

    // Until every result pushed is taken: false when the scan was cancelled.
    bool WaitForEveryResult() {
        return WaitFor([this] { return taken_.load() == pushed_.load(); });
    }

    void Walk() {
        WalkPaths(options_, this);
        const std::lock_guard<std::mutex> lock(mutex_);
        walkDone_.store(true);
        work_.notify_all();
        taken_ready_.notify_all();
    }

    void Work() {
        std::vector<std::uint64_t> claimed;
        for (;;) {
            // After a stop signal no file is begun: the scan ends after
            // the files in progress.
            if (cancelled_.load() || StopSignal() != 0) return;
            if (Claim(&claimed)) {
                Identify(claimed);
                busy_.fetch_sub(1);
                continue;
            }
            std::unique_lock<std::mutex> lock(mutex_);
            if (walkDone_.load() && pushed_.load() == started_.load()) return;
            sleeping_.fetch_add(1);
            work_.wait(lock, [this] {
                return cancelled_.load() || walkDone_.load() || pushed_.load() != started_.load();
            });
            sleeping_.fetch_sub(1);
        }
    }

    // The next jobs in walk order, by moving started_ past them: the files
    // among them are this worker's. Each takes a share of what waits, so a
    // claim does not leave the others idle. False when none waits.
    bool Claim(std::vector<std::uint64_t>* claimed) {
        std::uint64_t started = started_.load();
        for (;;) {
            const std::uint64_t waiting = pushed_.load() - started;
            if (waiting == 0) return false;
            const std::uint64_t count = std::clamp<std::uint64_t>(waiting / workers_, 1, kClaimMost);
            // A ready job before started_ may be taken at once; those read
            // here are not, as long as started_ has not moved.
            claimed->clear();
            for (std::uint64_t position = started; position < started + count; ++position) {
                if (!Done(position).load()) claimed->push_back(position);
            }
            // Busy before the claim shows: the walk then wakes no sleeper
            // for what this worker will look for when it is done.
            busy_.fetch_add(1);
            if (started_.compare_exchange_weak(started, started + count)) return true;
            busy_.fetch_sub(1);
        }
    }

    // A claim's files, in order; those a stop signal or a failed output
    // came before are left unbegun and said so.
    void Identify(const std::vector<std::uint64_t>& claimed) {
        for (const std::uint64_t position : claimed) {
            if (StopSignal() != 0 || cancelled_.load()) {
                const std::lock_guard<std::mutex> lock(mutex_);
                unbegun_ = std::min(unbegun_, position);
                taken_ready_.notify_one();
                return;
            }
            Job& job = Slot(position);
            job.result = steps_->IdentifyFile(job.path, job.identity, job.followLink);
            Done(position).store(true);
            // The calling thread waits for the next result in order only.
            if (position == taken_.load()) WakeTaker();
        }
    }

    void WakeTaker() {
        if (!takerWaiting_.load()) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        taken_ready_.notify_one();
    }

    // The calling thread: every result in walk order until the walk is
    // done, the output fails or a stop signal came. After the signal, the
    // results of files in progress are still taken, up to the first file
    // that was not begun or whose wait for input the signal cut short.
    void Take() {
        for (;;) {
            const std::uint64_t taken = taken_.load();
            if (taken < pushed_.load() && Done(taken).load()) {
                Job& job = Slot(taken);
                if (job.kind != JobKind::File) {
                    // A ready job may be taken before the workers pass it.
                    std::uint64_t unclaimed = taken;
                    started_.compare_exchange_strong(unclaimed, taken + 1);
                }
                if (job.kind == JobKind::WalkedBefore) {
                    steps_->WalkedBefore(job.path);
                } else {
                    steps_->Report(job.path, job.result);
                }
                const bool last = job.result.interrupted || steps_->OutputFailed();
                job = Job{};
                Done(taken).store(false);
                taken_.store(taken + 1);
                // The walk waits for room, or for every result: woken when
                // half the ring is free, not for each slot.
                if (walkWaiting_.load() &&
                    (pushed_.load() - (taken + 1) <= ring_.size() / 2 || taken + 1 == pushed_.load())) {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    room_.notify_one();
                }
                if (last) return;
                continue;
            }
            std::unique_lock<std::mutex> lock(mutex_);
            if (StopSignal() != 0) {
                cancelled_.store(true);
                room_.notify_all();
                work_.notify_all();
                // The next result's file was never begun.
                if (taken >= started_.load() || taken >= unbegun_) return;
            }
            if (walkDone_.load() && taken == pushed_.load()) return;
            // Looked at again once the wait is said: a result done before
            // that did not wake this thread.
            takerWaiting_.store(true);
            if (!Done(taken).load() && taken < unbegun_ && !(walkDone_.load() && taken == pushed_.load())) {
                taken_ready_.wait_for(lock, kStopLook);
            }
            takerWaiting_.store(false);
        }
    }

    void Cancel() {
        const std::lock_guard<std::mutex> lock(mutex_);
        cancelled_.store(true);
        room_.notify_all();
        work_.notify_all();
    }

    const Options& options_;
    ScanSteps* steps_;
    const std::uint64_t workers_;
    std::vector<Job> ring_;
    std::vector<std::atomic<bool>> done_;  // per slot: its result may be taken
    std::mutex mutex_;
    std::condition_variable room_;         // for the walk: slots were freed
    std::condition_variable work_;         // for the workers: a job was pushed
    std::condition_variable taken_ready_;  // for the calling thread: a result is done
    // Sequentially consistent, as each thread that sleeps says so and then
    // looks again, and each that wakes it changes a position and then looks
    // whether it sleeps: one of the two sees the other.
    std::atomic<std::uint64_t> pushed_{0};
    std::atomic<std::uint64_t> started_{0};
    std::atomic<std::uint64_t> taken_{0};
    std::atomic<unsigned> sleeping_{0};  // workers waiting for a job
    std::atomic<unsigned> busy_{0};      // workers identifying a claim
    std::atomic<bool> walkWaiting_{false};
    std::atomic<bool> takerWaiting_{false};
    std::atomic<bool> walkDone_{false};
    std::atomic<bool> cancelled_{false};
    std::uint64_t unbegun_ = kNoPosition;  // under the lock: the first claimed file a stop signal left
};

}  // namespace

bool ScanInParallel(const Options& options, unsigned workers, ScanSteps* steps) {
    // Only this thread writes: what it has written goes out before the walk
    // or a worker may wait on an input.
    std::fflush(stdout);
    OrderedScan scan(options, workers, steps);
    return scan.Run(workers);
}

}  // namespace plx::cli
