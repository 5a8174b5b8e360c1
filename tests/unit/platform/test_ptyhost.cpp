// The terminal forms of extended keys the host types into the program
// underneath (PASTE with CHR(0) + scan code), through libvterm in its
// default modes.
#include <gtest/gtest.h>

#include <string>

#include "platform/ptyhost.h"

namespace qb {
namespace {

TEST(PtyHost, ExtendedKeysTypeTheirTerminalSequences) {
    struct Case {
        int key;
        const char* bytes;
    };
    const Case cases[] = {
        {128 + 59, "\033OP"},      // F1
        {128 + 68, "\033[21~"},    // F10
        {128 + 72, "\033[A"},      // Up
        {128 + 83, "\033[3~"},     // Del
        {128 + 115, "\033[1;5D"},  // Ctrl-Left
        {128 + 94, "\033[1;5P"},   // Ctrl-F1
        {128 + 45, "\033x"},       // Alt-X
        {128 + 15, "\033[Z"},      // Shift-Tab
        {128 + 1, ""},             // no terminal form
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(extendedKeySequence(c.key)), c.bytes) << c.key;
}

}  // namespace
}  // namespace qb
