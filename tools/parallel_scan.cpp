// SPDX-License-Identifier: BSD-2-Clause
#include "parallel_scan.h"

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
// How long the calling thread waits for a result before it looks at the
// stop flag again: a signal does not end a wait on a condition variable.
constexpr std::chrono::milliseconds kStopLook{100};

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
    bool done = false;
};

// A ring of jobs in walk order, and three positions in it: pushed_ (the
// walk's next), started_ (the workers' next) and taken_ (the calling
// thread's next); taken_ <= started_ <= pushed_ <= taken_ + size. A job's
// slot is written by the walk before pushed_ passes it, by one worker until
// it is done, and read by the calling thread until taken_ passes it: the
// mutex guards the positions and done, and each slot has one user at a time.
class OrderedScan : public WalkVisitor {
public:
    OrderedScan(const Options& options, unsigned workers, ScanSteps* steps)
        : options_(options), steps_(steps), ring_(static_cast<std::size_t>(workers) * kPendingPerWorker) {}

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
        Push(std::move(job));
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
        job.done = true;
        Push(std::move(job));
    }

    void Failure(const std::string& path, int error) override { PushReady(path, FailureOf(error)); }

    bool Stopped() const override {
        const std::lock_guard<std::mutex> lock(mutex_);
        return cancelled_ || StopSignal() != 0;
    }

private:
    Job& Slot(std::uint64_t position) { return ring_[static_cast<std::size_t>(position % ring_.size())]; }

    void PushReady(const std::string& path, Identification result) {
        Job job;
        job.path = path;
        job.result = std::move(result);
        job.done = true;
        Push(std::move(job));
    }

    // Waits for room in the ring; a job pushed after the scan was
    // cancelled is dropped, as the walk stops at its next look.
    void Push(Job job) {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return cancelled_ || pushed_ - taken_ < ring_.size(); });
        if (cancelled_) return;
        const bool ready = job.done;
        const std::uint64_t position = pushed_++;
        Slot(position) = std::move(job);
        if (!ready) {
            work_.notify_one();
        } else if (position == taken_) {
            taken_ready_.notify_one();
        }
    }

    // Until every result pushed is taken: false when the scan was cancelled.
    bool WaitForEveryResult() {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return cancelled_ || taken_ == pushed_; });
        return !cancelled_;
    }

    void Walk() {
        WalkPaths(options_, this);
        const std::lock_guard<std::mutex> lock(mutex_);
        walkDone_ = true;
        work_.notify_all();
        taken_ready_.notify_all();
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            while (started_ < pushed_ && Slot(started_).done) ++started_;
            // After a stop signal no file is begun: the scan ends after
            // the files in progress.
            if (cancelled_ || StopSignal() != 0) return;
            if (started_ == pushed_) {
                if (walkDone_) return;
                work_.wait(lock);
                continue;
            }
            const std::uint64_t position = started_++;
            Job& job = Slot(position);
            lock.unlock();
            Identification result = steps_->IdentifyFile(job.path, job.identity, job.followLink);
            lock.lock();
            job.result = std::move(result);
            job.done = true;
            // The calling thread waits for the next result in order only.
            if (position == taken_) taken_ready_.notify_one();
        }
    }

    // The calling thread: every result in walk order until the walk is
    // done, the output fails or a stop signal came. After the signal, the
    // results of files in progress are still taken, up to the first file
    // that was not begun or whose wait for input the signal cut short.
    void Take() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (taken_ < pushed_ && Slot(taken_).done) {
                Job& job = Slot(taken_);
                lock.unlock();
                if (job.kind == JobKind::WalkedBefore) {
                    steps_->WalkedBefore(job.path);
                } else {
                    steps_->Report(job.path, job.result);
                }
                const bool last = job.result.interrupted || steps_->OutputFailed();
                lock.lock();
                job = Job{};
                // A ready job may be taken before the workers pass it.
                if (started_ == taken_) ++started_;
                ++taken_;
                room_.notify_one();
                if (last) return;
                continue;
            }
            if (StopSignal() != 0) {
                cancelled_ = true;
                room_.notify_all();
                work_.notify_all();
                if (taken_ >= started_) return;  // the next result's file was never begun
            }
            if (walkDone_ && taken_ == pushed_) return;
            taken_ready_.wait_for(lock, kStopLook);
        }
    }

    void Cancel() {
        const std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        room_.notify_all();
        work_.notify_all();
    }

    const Options& options_;
    ScanSteps* steps_;
    std::vector<Job> ring_;
    mutable std::mutex mutex_;
    std::condition_variable room_;         // for the walk: a slot was freed
    std::condition_variable work_;         // for the workers: a job was pushed
    std::condition_variable taken_ready_;  // for the calling thread: a result is done
    std::uint64_t pushed_ = 0;
    std::uint64_t started_ = 0;
    std::uint64_t taken_ = 0;
    bool walkDone_ = false;
    bool cancelled_ = false;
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
