// SDL.h brings SDL2main's entry glue, which on Windows hands main its
// arguments in UTF-8.
#include <SDL.h>

#include "app/entry.h"
#include "launcher/launcher.h"
#include "runner/runner.h"

int main(int argc, char** argv) {
    const EntryOps ops = {run_launcher, run_game};
    return run_entry(argc, argv, ops);
}
