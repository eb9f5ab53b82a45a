/*
 * Packs a disc search, or the gathering of its roots alone, into a heap job for the worker and
 * hands the outcome to a callback. Each post function fills a job with its three handlers and its
 * own copy of the executable path, then gives it to work_post. The run handler writes into that
 * same job, the finish handler lends the contents to the callback by reference, and the release
 * handler deletes the job, so a callback must copy what it wants to keep.
 */
#include "library/search_job.h"

#include <new>

#include "common/text.h"
#include "library/worker.h"

namespace {

// Large (the roots and the result hold a few hundred paths): on the heap,
// never on a frame's stack.
struct SearchJob {
    WorkJob work;  // first, so a WorkJob* is the job
    char executable[kPathCapacity];
    SearchBounds bounds;
    DiscSearchDone done;
    SearchRoots roots;
    SearchResult result;
};

void run_search(WorkJob* work) {
    SearchJob* job = reinterpret_cast<SearchJob*>(work);
    gather_search_roots(job->executable, &job->roots);
    search_for_disc(job->roots, job->bounds, &job->result);
}

void finish_search(WorkJob* work, void* context) {
    SearchJob* job = reinterpret_cast<SearchJob*>(work);
    if (job->done) job->done(job->roots, job->result, context);
}

void release_search(WorkJob* work) { delete reinterpret_cast<SearchJob*>(work); }

struct RootsJob {
    WorkJob work;  // first, so a WorkJob* is the job
    char executable[kPathCapacity];
    SearchRootsDone done;
    SearchRoots roots;
};

void run_roots(WorkJob* work) {
    RootsJob* job = reinterpret_cast<RootsJob*>(work);
    gather_search_roots(job->executable, &job->roots);
}

void finish_roots(WorkJob* work, void* context) {
    RootsJob* job = reinterpret_cast<RootsJob*>(work);
    if (job->done) job->done(job->roots, context);
}

void release_roots(WorkJob* work) { delete reinterpret_cast<RootsJob*>(work); }

}  // namespace

bool post_root_gathering(const char* pcsx2_executable, SearchRootsDone done) {
    RootsJob* job = new (std::nothrow) RootsJob();
    if (!job) return false;
    job->work.run = run_roots;
    job->work.finish = finish_roots;
    job->work.release = release_roots;
    copy_text(job->executable, sizeof job->executable, pcsx2_executable);
    job->done = done;
    // The job is the queue's from here: when work_post returns false it has already released it,
    // so a delete here would free it twice.
    return work_post(&job->work);
}

bool post_disc_search(const char* pcsx2_executable, const SearchBounds& bounds, DiscSearchDone done) {
    SearchJob* job = new (std::nothrow) SearchJob();
    if (!job) return false;
    job->work.run = run_search;
    job->work.finish = finish_search;
    job->work.release = release_search;
    copy_text(job->executable, sizeof job->executable, pcsx2_executable);
    job->bounds = bounds;
    job->done = done;
    return work_post(&job->work);
}
