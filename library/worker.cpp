/*
 * Runs posted jobs one at a time on a single background thread and gives them back in the order
 * they were posted. A job goes from work_post to the pending list, through worker_main to the done
 * list, and from there to work_take or work_finish_all. One mutex guards both lists and the
 * showing number that tells whether a result is still wanted. The wake function, and release on
 * several paths, run with it held, so neither may call back into these functions.
 */
#include "library/worker.h"

#include <condition_variable>
#include <mutex>

#include "common/log.h"
#include "host/host.h"

namespace {

struct WorkQueues {
    std::mutex lock;
    std::condition_variable posted;
    WorkJob* pending_head = nullptr;
    WorkJob* pending_tail = nullptr;
    WorkJob* done_head = nullptr;
    WorkJob* done_tail = nullptr;
    uint32_t showing = 1;
    int in_flight = 0;
    bool started = false;
    void (*wake)() = nullptr;
};

// Never destroyed: a job may still be running on the worker while the
// process ends.
WorkQueues& queues() {
    static WorkQueues* q = new WorkQueues;
    return *q;
}

void append(WorkJob** head, WorkJob** tail, WorkJob* job) {
    job->next = nullptr;
    if (*tail)
        (*tail)->next = job;
    else
        *head = job;
    *tail = job;
}

WorkJob* pop(WorkJob** head, WorkJob** tail) {
    WorkJob* job = *head;
    if (!job) return nullptr;
    *head = job->next;
    // A tail left on the popped job would make the next append link to freed memory and leave the
    // head null.
    if (!*head) *tail = nullptr;
    job->next = nullptr;
    return job;
}

void worker_main(uint32_t) {
    log_drop_lines_of_this_thread();
    WorkQueues& q = queues();
    for (;;) {
        WorkJob* job;
        {
            std::unique_lock<std::mutex> hold(q.lock);
            q.posted.wait(hold, [&] { return q.pending_head != nullptr; });
            job = pop(&q.pending_head, &q.pending_tail);
        }
        // Run without the lock, so the main thread can post and take while a long job works.
        job->run(job);
        std::lock_guard<std::mutex> hold(q.lock);
        // A job posted in showing 1 that is still running when work_end_showing makes it 2 ends up
        // here with 1 against 2.
        if (job->showing != q.showing) {
            // Its showing has ended: nobody will take it.
            --q.in_flight;
            job->release(job);
            continue;
        }
        append(&q.done_head, &q.done_tail, job);
        if (q.wake) q.wake();
    }
}

}  // namespace

bool work_post(WorkJob* job) {
    WorkQueues& q = queues();
    std::lock_guard<std::mutex> hold(q.lock);
    if (!q.started) {
        if (!host_start_thread(worker_main, 0)) {
            job->release(job);
            return false;
        }
        // Set only after a successful start, so a later post tries again after a failure.
        q.started = true;
    }
    job->showing = q.showing;
    ++q.in_flight;
    append(&q.pending_head, &q.pending_tail, job);
    q.posted.notify_one();
    return true;
}

WorkJob* work_take() {
    WorkQueues& q = queues();
    std::lock_guard<std::mutex> hold(q.lock);
    while (WorkJob* job = pop(&q.done_head, &q.done_tail)) {
        --q.in_flight;
        if (job->showing == q.showing) return job;
        job->release(job);
    }
    return nullptr;
}

int work_finish_all(void* context) {
    int count = 0;
    while (WorkJob* job = work_take()) {
        // The lock is free again here, so a finish handler may post another job.
        if (job->finish) job->finish(job, context);
        job->release(job);
        ++count;
    }
    return count;
}

void work_set_wake(void (*wake)()) {
    WorkQueues& q = queues();
    std::lock_guard<std::mutex> hold(q.lock);
    q.wake = wake;
}

void work_end_showing() {
    WorkQueues& q = queues();
    std::lock_guard<std::mutex> hold(q.lock);
    while (WorkJob* job = pop(&q.pending_head, &q.pending_tail)) {
        --q.in_flight;
        job->release(job);
    }
    while (WorkJob* job = pop(&q.done_head, &q.done_tail)) {
        --q.in_flight;
        job->release(job);
    }
    ++q.showing;
}

int work_in_flight() {
    WorkQueues& q = queues();
    std::lock_guard<std::mutex> hold(q.lock);
    return q.in_flight;
}
