#pragma once
// Shared by the fuzz targets: the parsers read files by name in the working
// folder, so each fuzzer process works in a private temporary folder and the
// input goes through a real file, the same code path as the program's.

#include <cstddef>
#include <cstdint>

// Makes and enters a fresh temporary folder, puts in stand-ins for the modal
// boxes and the file dialog (declined), and takes away the display. Call once
// from LLVMFuzzerInitialize.
void fuzz_enter_private_folder();

// Writes bytes to path (replacing it); aborts when that fails, since a fuzz
// run that no longer reaches the parser would pass without meaning anything.
void fuzz_write_file(const char* path, const uint8_t* data, size_t size);

// The whole file, into a malloc'd buffer (*size bytes); null when missing.
unsigned char* fuzz_read_file(const char* path, size_t* size);

// Stops the run when a property of the parser does not hold.
void fuzz_check(bool condition, const char* what);
