#pragma once
// The program entry: command line, first image path, and the loop that
// alternates between the launcher and a game run.

#include <cstddef>

#include "common/records.h"

struct EntryOps {
    int (*run_launcher)(char* path, size_t capacity, LaunchRequest* request);
    int (*run_game)(const LaunchRequest* request);
};

constexpr const char* kDefaultImageName = "Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso";

// Returns the process exit code.
int run_entry(int argc, char** argv, const EntryOps& ops);
