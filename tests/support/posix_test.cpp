/*
 * Each change to the environment first records the variable's earlier state, and the destructor
 * puts the recorded states back.
 */
#include "tests/support/posix_test.h"

#include <cstdlib>

ScopedEnv::~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->had_value)
            setenv(it->name.c_str(), it->value.c_str(), 1);
        else
            unsetenv(it->name.c_str());
    }
}

void ScopedEnv::remember(const char* name) {
    // Only the state before the first change counts; a later call would record the test's own
    // value.
    for (const Saved& s : saved_)
        if (s.name == name) return;
    const char* value = getenv(name);
    saved_.push_back({name, value != nullptr, value ? value : ""});
}

void ScopedEnv::set(const char* name, const std::string& value) {
    remember(name);
    setenv(name, value.c_str(), 1);
}

void ScopedEnv::unset(const char* name) {
    remember(name);
    unsetenv(name);
}
