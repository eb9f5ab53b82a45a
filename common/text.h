#pragma once
// Bounded text helpers: every copy is cut at capacity - 1 and terminated.

#include <cstddef>

// Copies src into dst (capacity cap), cutting it to fit. A null src gives "".
// Does nothing when dst is null or cap is 0.
void copy_text(char* dst, size_t cap, const char* src);

// Copies at most n bytes of src (stopping early at a terminator), cut to fit dst.
void copy_text_n(char* dst, size_t cap, const char* src, size_t n);

// snprintf into dst, always terminated, cut to fit.
void format_text(char* dst, size_t cap, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

bool text_contains(const char* haystack, const char* needle);

// Equal but for the case of ASCII letters.
bool text_equals_ignore_case(const char* a, const char* b);

// Appends formatted text at out + *used, whole or not at all: false (and
// nothing added) when it does not fit cap with its terminator.
bool append_format(char* out, size_t cap, size_t* used, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;
