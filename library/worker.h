#pragma once
// The launcher's one worker thread: disc searches, folder listings and row
// inspections run there, so that no frame waits on a disk. It is started on
// first use and lives for the process, whatever the number of showings.
//
// A job is the caller's record, first member a WorkJob. The worker runs it and
// puts it on the done queue; the main thread takes it back with work_take.
// Both queues sit under one lock, which is all the threads share. A job's run
// touches no SDL, Dear ImGui, settings file or log: the main thread logs what
// the job found once it takes it.

#include <cstdint>

struct WorkJob {
    void (*run)(WorkJob* job);  // on the worker
    // On the main thread, once taken: logs and applies what the job found.
    void (*finish)(WorkJob* job, void* context);
    void (*release)(WorkJob* job);  // frees the job; on either thread
    uint32_t showing;               // set by work_post
    WorkJob* next;                  // the queue's
};

// Queues the job for the current showing. False, the job released, when the
// worker cannot be started.
bool work_post(WorkJob* job);

// Takes the next finished job of the current showing, or null; jobs of an
// earlier showing that finished late are released on the way.
WorkJob* work_take();

// Finishes and releases every finished job of the current showing; the
// number finished.
int work_finish_all(void* context);

// Called by the worker, under the lock, after each job it finished: the
// launcher's SDL_PushEvent. Null stops it; once work_set_wake returns, the
// old function is never called again.
void work_set_wake(void (*wake)());

// Ends the current showing: jobs not yet started are released, a job still
// running is left to end by itself and its result is dropped. Never waits.
void work_end_showing();

// Jobs posted and not yet taken back (running and queued included), for tests.
int work_in_flight();
