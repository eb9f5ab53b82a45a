#pragma once
// Test-case texts for test names: readable, control characters spelled out
// and long runs of one character counted, so that CTest's names (built from
// the printed case) stay short, stable and different for every case.

#include <string>

inline std::string describe_text(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t run = 1;
        while (i + run < text.size() && text[i + run] == text[i]) ++run;
        if (run > 8) {
            out += std::to_string(run) + "x" + text[i];
        } else {
            for (size_t k = 0; k < run; ++k) {
                char c = text[i];
                out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : std::string(1, c);
            }
        }
        i += run;
    }
    return out;
}

// A quoted text, or "none" for a null one.
inline std::string describe_text_or_none(const char* text) {
    return text ? "\"" + describe_text(text) + "\"" : std::string("none");
}
