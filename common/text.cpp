/*
 * Copies, formats, compares and appends C strings in buffers the caller owns, keeping no state
 * between calls. append_format lets a caller build a text piece by piece, with *used carrying the
 * length from one call to the next.
 */
#include "common/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void copy_text(char* dst, size_t cap, const char* src) {
    copy_text_n(dst, cap, src, src ? strlen(src) : 0);
}

void copy_text_n(char* dst, size_t cap, const char* src, size_t n) {
    if (!dst || cap == 0) return;
    size_t len = 0;
    if (src) {
        while (len < n && len < cap - 1 && src[len] != '\0') ++len;
        // memmove: callers trim texts in place.
        memmove(dst, src, len);
    }
    dst[len] = '\0';
}

void format_text(char* dst, size_t cap, const char* fmt, ...) {
    if (!dst || cap == 0) return;
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(dst, cap, fmt, args);
    va_end(args);
    // An encoding error leaves no usable text in dst, so it becomes empty.
    if (n < 0) dst[0] = '\0';
}

bool text_contains(const char* haystack, const char* needle) {
    return haystack && needle && strstr(haystack, needle) != nullptr;
}

bool text_equals_ignore_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char ca = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 'a' + 'A') : *a;
        char cb = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (ca != cb) return false;
        if (ca == '\0') return true;
    }
}

bool append_format(char* out, size_t cap, size_t* used, const char* fmt, ...) {
    if (!out || *used >= cap) return false;
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(out + *used, cap - *used, fmt, args);
    va_end(args);
    // n leaves out the terminator: with cap 8 and *used 5, two characters fit and three are
    // refused.
    if (n < 0 || static_cast<size_t>(n) >= cap - *used) {
        // Cuts off the partial piece vsnprintf has already written, so the earlier text stays
        // intact.
        out[*used] = '\0';
        return false;
    }
    *used += static_cast<size_t>(n);
    return true;
}
