// The library's test seam: what a test set with set_library_test_hooks is
// called on the worker before each folder listing and each inspection.

#include <mutex>

#include "library/disc_search.h"

namespace {

std::mutex& hooks_lock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

LibraryTestHooks g_hooks{};

// A copy, so that a hook that blocks holds no lock.
LibraryTestHooks current_hooks() {
    std::lock_guard<std::mutex> hold(hooks_lock());
    return g_hooks;
}

}  // namespace

void set_library_test_hooks(const LibraryTestHooks* hooks) {
    std::lock_guard<std::mutex> hold(hooks_lock());
    g_hooks = hooks != nullptr ? *hooks : LibraryTestHooks{};
}

void library_note_listing(const char* folder) {
    const LibraryTestHooks hooks = current_hooks();
    if (hooks.before_listing != nullptr) hooks.before_listing(hooks.context, folder);
}

void library_note_inspection(const char* path) {
    const LibraryTestHooks hooks = current_hooks();
    if (hooks.before_inspection != nullptr) hooks.before_inspection(hooks.context, path);
}
