#pragma once
// The disc search as a job of the launcher's worker (library/worker.h): the
// roots are gathered and walked there, and the result comes back on the main
// thread when the launcher takes its finished jobs.

#include "library/disc_search.h"

// Called on the main thread from work_take's caller (work_finish_all passes
// its context on), once per search, with what it gathered and found. Never
// called for a search whose showing ended first.
using DiscSearchDone = void (*)(const SearchRoots& roots, const SearchResult& result, void* context);

// Posts a search for the PCSX2 at pcsx2_executable ("" or null for none: its
// game list is then not read). False when the worker cannot take it (done is
// then never called).
bool post_disc_search(const char* pcsx2_executable, const SearchBounds& bounds, DiscSearchDone done);

// Gathers the roots alone (no walk), for a browser that lists them while no
// search has: done(roots, context) on the main thread, as above.
using SearchRootsDone = void (*)(const SearchRoots& roots, void* context);
bool post_root_gathering(const char* pcsx2_executable, SearchRootsDone done);
