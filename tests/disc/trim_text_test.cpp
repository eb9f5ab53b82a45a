#include <gtest/gtest.h>

#include <string>

#include "disc/disc.h"

namespace {

struct TrimCase {
    const char* input;
    const char* expected;
};

// The end loses tab, LF, CR, blank, double quote and semicolon; the start
// only tab, blank and double quote.
const TrimCase kTrimCases[] = {
    {"", ""},
    {"PAL", "PAL"},
    {"  PAL  ", "PAL"},
    {"\tPAL\t", "PAL"},
    {"PAL\r\n", "PAL"},
    {"PAL;", "PAL"},
    {"PAL;\r\n", "PAL"},
    {"PAL ; ; \" \r", "PAL"},
    {"\"PAL\"", "PAL"},
    {"\" \t\"PAL", "PAL"},
    {"\r\nPAL", "\r\nPAL"},
    {";PAL", ";PAL"},
    {"\n PAL", "\n PAL"},
    {" ;PAL", ";PAL"},
    {"P A L", "P A L"},
    {"cdrom0:\\SLES_804.17;1", "cdrom0:\\SLES_804.17;1"},
    {"cdrom0:\\SLES_804.17;", "cdrom0:\\SLES_804.17"},
    {" \t\"", ""},
    {"\r\n;", ""},
    {";;;", ""},
    {"   \r\n", ""},
    {"x", "x"},
    {" x ", "x"},
};

TEST(disc_trim_text, Table) {
    for (const TrimCase& c : kTrimCases) {
        char buffer[64];
        snprintf(buffer, sizeof buffer, "%s", c.input);
        // A marker past the terminator shows that nothing beyond the text is touched.
        size_t length = std::string(c.input).size();
        buffer[length + 1] = '#';
        trim_text(buffer);
        EXPECT_STREQ(c.expected, buffer) << "input: \"" << c.input << "\"";
        EXPECT_EQ('#', buffer[length + 1]) << "input: \"" << c.input << "\"";
    }
}

TEST(disc_trim_text, MissingTextIsLeftAlone) {
    trim_text(nullptr);
}

TEST(disc_trim_text, IdentifierField) {
    // A 32-byte descriptor field padded with blanks, copied out and terminated.
    char text[33] = "ZELTOR                          ";
    trim_text(text);
    EXPECT_STREQ("ZELTOR", text);
}

}  // namespace
