// Tests for errors: message composition, catch frames, raising, the
// operating-system numbers and the last-resort report.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/errors.h"
#include "core/services.h"
#include "unit/core/catch_helper.h"

namespace qb {
namespace {

using test::catchRaised;

// Checks how errors are worded, raised, caught and, when nothing catches them, reported. The first
// tests look codes up with messageText and compare them with literal rows, so the expected wording
// does not depend on how the real table is stored. The catch-frame tests share one stack of
// frames: catchRaised pushes the outermost frame, the test body pushes more inside it, and the
// helper returns the code and text that reached it. As the stack outlives each test, several tests
// end by checking that its depth is what they started with. The last tests let an error end a
// child process and match its output.
struct PlainMessage {
    // Holds dictionary codes and also the small operating-system numbers, since messageText serves
    // both.
    ErrorCode code;
    // May be an empty string: number 5 is expected to give "" and not the "Unknown exception"
    // wording.
    const char* text;
};

// Every message of the dictionary as plain text; the compressed table must
// decode to exactly these.
const PlainMessage kPlainMessages[] = {
    {0x1000, "Null error"},
    {0x1001, "End of file"},
    {0x1008, "No more memory"},
    {0x1009, "Reallocation failure"},
    {0x100A, "Invalid internal function argument"},
    {0x100B, "Interrupt occurred"},
    {0x100C, "Exception stack overflow"},
    {0x3001, "Invalid header for DBF file"},
    {0x3004, "Function call parameter error"},
    {0x3005, "Beginning of file"},
    {0x3006, "No more index file slots available"},
    {0x3007, "Index file already opened"},
    {0x3008, "No opened index for specified slot"},
    {0x3009, "Index file inconsistency"},
    {0x300A, "Invalid index file slot number"},
    {0x300B, "Record not found in index file"},
    {0x300C, "Internal database file system error"},
    {0x300D, "Key expression too long"},
    {0x300E, "Not a KORVA III database file"},
    {0x300F, "Index key size out of range"},
    {0x4001, "Memory variable not found"},
    {0x4002, "Incompatible data types"},
    {0x4003, "Illegal comparsion"},
    {0x4004, "Invalid operation for date"},
    {0x4005, "Unimplemented operation"},
    {0x4006, "Too many operands"},
    {0x4007, "Illegal character"},
    {0x4008, "Missing operand"},
    {0x4009, "Too many function arguments"},
    {0x400A, "Function argument missing"},
    {0x400B, "Invalid function call"},
    {0x400C, "Unknown function"},
    {0x400D, "Extra right parenthesis"},
    {0x400E, "Misplaced operator - unary only"},
    {0x400F, "Misplaced operator - not unary"},
    {0x4010, "Unimplemented function"},
    {0x4012, "No previous symbol table level"},
    {0x4013, "Invalid format for date"},
    {0x4014, "Illegal alternate area reference"},
    {0x4015, "Invalid term type where symbol term required"},
    {0x4016, "Field variable not found"},
    {0x4017, "Unrecognized DBF file field type"},
    {0x4018, "Invalid array reference"},
    {0x401A, "Mismatched parenthesis or brackets"},
    {0x401B, "Extra right bracket"},
    {0x401C, "String too long"},
    {0x401D, "Not enough temporary space for this operation"},
    {0x401E, "Temporary stack overflow"},
    {0x401F, "Temporary stack underflow"},
    {0x4020, "Illegal public variable declaration"},
    {0x4021, "DCODE signature mismatch - possible file corruption"},
    {0x4023, "EOB found in non-lru type code stream"},
    {0x4024, "Attempt to convert a standard term to code"},
    {0x4025, "Attempt to validate non-lru code stream"},
    {0x4028, "XSEG encountered with no seg fault handler"},
    {0x4029, "GOTO inconsistency in dcode stream command"},
    {0x402A, "Invalid indirect variable reference"},
    {0x402B, "No current segment"},
    {0x402D, "No more memory without a swapfile"},
    {0x402E, "Subscript out of range"},
    {0x402F, "Undeclared array"},
    {0x4030, "Inconsistent parameter usage"},
    {0x4031, "Invalid array assignment"},
    {0x4032, "Array reference to non-array variable"},
    {0x4033, "Too many array dimensions"},
    {0x4044, "Public variable redefinition"},
    {0x4045, "LOG attempted with zero or negative argument"},
    {0x4046, "SQRT attempted with negative argument"},
    {0x4047, "Function argument is out of range"},
    {0x4048, "Unbalanced square brackets"},
    {0x4049, "Unbalanced parentheses"},
    {0x404A, "Unterminated string constant"},
    {0x404B, "Swapping not supported"},
    {0x404C, "Expression is too complex"},
    {0x5000, "No parent window"},
    {0x5001, "Reference to non-existent window"},
    {0x5002, "Attempt to draw in hidden window"},
    {0x5004, "Window stack overflow"},
    {0x5005, "Window stack underflow"},
    {0x5006, "Duplicate window title"},
    {0x5007, "Cannot delete specified window"},
    {0x5008, "Invalid attribute type"},
    {0x5009, "Invalid size for rectangle or window"},
    {0x6001, "Already in command mode"},
    {0x6003, "Syntax error"},
    {0x6004, "Unrecognized command element"},
    {0x6005, "No program executing"},
    {0x6006, "Too many program nesting levels"},
    {0x6007, "Extra enddo, endif, endcase statement"},
    {0x6009, "No DBF file in use"},
    {0x600B, "File not opened"},
    {0x600C, "Not a binary program file"},
    {0x600D, "Binary program file is outdated"},
    {0x600E, "Program step interrupt"},
    {0x6010, "No locate scope for this area"},
    {0x6011, "Paste is valid only when in resident mode"},
    {0x6012, "Operation valid only when resident"},
    {0x6013, "Command synonym not found"},
    {0x6014, "Program cancelled"},
    {0x6015, "Invalid private variable declaration"},
    {0x6016, "No arguments passed to program"},
    {0x6017, "Insufficient parameters passed to program"},
    {0x6018, "Invalid parameter declaration"},
    {0x6019, "Misplaced enddo"},
    {0x601A, "Misplaced else or endif"},
    {0x601B, "Misplaced case, otherwise or endcase"},
    {0x601C, "Must be last program in memory"},
    {0x601D, "Divide by zero"},
    {0x601E, "Invalid binary number"},
    {0x601F, "Denormal result (FP error)"},
    {0x6020, "Result overflow"},
    {0x6021, "Result underflow"},
    {0x6022, "Inexact result error"},
    {0x6023, "READ executed while already active"},
    {0x6024, "AT-GET executed while READ active"},
    {0x6025, "CLEAR GETS executed while READ active"},
    {0x6026, "Invalid color selection"},
    {0x6027, "QUIT encountered"},
    {0x6028, "Too many nested operations"},
    {0x6029, "Too many initializers for array"},
    {0x6030, "Unsupported SET option"},
    {0x6031, "Invalid sound parameter"},
    {0x6032, "Not enough memory to run program"},
    {0x6033, "Invalid row or column position"},
    {0x6034, "No startup commands provided to program"},
    {0x6035, "Too many hotkey definitions"},
    {0x6036, "Too many key definitions"},
    {0x6037, "Command not supported in runtime"},
    {0x6038, "Database already opened"},
    {0x6039, "Math argument range error"},
    {0x603A, "Singularity error"},
    {0x603B, "Total loss of significance"},
    {0x603C, "Partial loss of significance"},
    {0x603D, "Too many command levels"},
    {0x603E, "Data length too large for READ"},
    {0x603F, "Attempt to reset a synonym while still in use"},
    {0x6040, "Alias name already in use"},
    {0x7000, "Area selector out of range"},
    {0x7001, "Invalid auxiliary file number"},
    {0x7002, "No area with specified alias"},
};

TEST(MessageText, EveryDictionaryEntryDecodesToItsPlainText) {
    // Pins the number of rows, so a row dropped from this list by accident fails here instead of
    // quietly leaving one message unchecked.
    EXPECT_EQ(std::size(kPlainMessages), 140u);
    for (const PlainMessage& m : kPlainMessages) {
        EXPECT_STREQ(messageText(m.code), m.text) << std::hex << m.code;
        // Every text must stay under 64 characters, so 63 is the longest a new message may be.
        EXPECT_LT(std::strlen(m.text), 64u);
    }
}

// An unlisted code is shown in upper-case hexadecimal without a prefix: 37 is 0x25 and gives
// "Unknown exception: 25". The rows for 36 and 37 mark the edge between operating-system numbers
// and unknown codes, and 0x4026 and 0x1002 fall into gaps between dictionary codes.
TEST(MessageText, OperatingSystemTextsAndUnknownCodes) {
    const PlainMessage cases[] = {
        {0, "Error 0"},
        {2, "No such file or directory"},
        {5, ""},
        {12, "Not enough core"},
        {28, "No space left on device"},
        {36, "Resource deadlock would occur"},
        {37, "Unknown exception: 25"},
        {0x4026, "Unknown exception: 4026"},
        {0x1002, "Unknown exception: 1002"},
        {0xFFFF, "Unknown exception: FFFF"},
    };
    // Each result is compared before the next lookup, so the test does not rely on an earlier
    // returned pointer keeping its text.
    for (const PlainMessage& c : cases) EXPECT_STREQ(messageText(c.code), c.text) << c.code;
}

// The missed code, 0x7003, is one above the highest in the dictionary. The two lookups after it
// take the last and the first row, so a search that stops too early or too late shows up at either
// end.
TEST(MessageText, UnknownCodeDoesNotDisturbLaterLookups) {
    // The sentinel keeps the code of the last miss; a hit afterwards must
    // still find its own entry, not the sentinel.
    messageText(0x7003);
    EXPECT_STREQ(messageText(0x7002), "No area with specified alias");
    EXPECT_STREQ(messageText(0x1000), "Null error");
}

// A frame catches once. Inside the handler the inner frame is still on the stack but has been
// used, so the second error must pass it and reach the helper's frame, which reports 0x4002 and
// not 0x4001.
TEST(CatchFrames, ErrorInHandlerGoesToTheFrameBelow) {
    auto outer = catchRaised([] {
        CatchFrame inner;
        try {
            raiseError(0x4001);
        } catch (Raised& r) {
            // The pattern every handler follows: the C++ catch clause takes any Raised, so the
            // frame is asked whether the error is its own, and if not it is thrown on to the
            // handler further out. Leaving this out would swallow errors meant for another frame.
            if (!inner.caught(r)) throw;
            EXPECT_EQ(inner.code(), 0x4001);
            raiseError(0x4002);  // still pushed, but spent
        }
    });
    EXPECT_EQ(outer.code, 0x4002);
    // Both the inner frame and the helper's own must be gone, although the inner one was left by
    // an exception and not by normal return.
    EXPECT_EQ(catchFrameDepth(), 0);
}

// A filter narrows a frame to one code. The first half shows a match being caught and then a
// different code going past to the helper; the second half shows one frame serving several errors
// in a loop.
TEST(CatchFrames, FilterPassesOtherCodesAndRearmCatchesAgain) {
    auto outer = catchRaised([] {
        CatchFrame onlyEof;
        onlyEof.setFilter(0x1001);
        try {
            raiseError(0x1001);
        } catch (Raised& r) {
            if (!onlyEof.caught(r)) throw;
        }
        // The frame has already caught once, so its filter is set again before the next raise;
        // 0x100B differs from 0x1001 and must still pass it by.
        onlyEof.setFilter(0x1001);
        raiseError(0x100B);  // not this frame's code
    });
    EXPECT_EQ(outer.code, 0x100B);

    int caught = 0;
    // Lives outside the loop, so the same frame has to catch both errors. No other frame is below
    // it here, which means an error it misses would end the process.
    CatchFrame loop;
    for (ErrorCode code : {ErrorCode{0x6003}, ErrorCode{0x6004}}) {
        try {
            raiseErrorText("x", code);
        } catch (Raised& r) {
            if (!loop.caught(r)) throw;
            EXPECT_EQ(loop.code(), code);
            ++caught;
            // Makes the used frame ready again. Without it the second round's 0x6004 would find a
            // spent frame, as in the handler test above.
            loop.rearm();
        }
    }
    EXPECT_EQ(caught, 2);
}

// The clean-up step raises 0x3009 with its own text while the first error is still being handled.
// reraise must nevertheless pass on number 2 with "CUSTOMER.DBF", so a frame's code and text have
// to survive errors raised and caught above it.
TEST(CatchFrames, ReraiseKeepsCodeAndTextAcrossCleanUpErrors) {
    auto outer = catchRaised([] {
        CatchFrame frame;
        try {
            raiseErrorText("CUSTOMER.DBF", 2);
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            // Clean-up that raises and handles an error of its own.
            catchRaised([] { raiseErrorText("other text", 0x3009); });
            reraise(frame);
        }
    });
    EXPECT_EQ(outer.code, 2);
    EXPECT_EQ(outer.text, "CUSTOMER.DBF");
}

// Neither filter matches 0x5001, so the error unwinds past both frames without either catching it,
// and they must still leave the stack.
TEST(CatchFrames, AbandonedFramesAreGoneAfterUnwinding) {
    auto outer = catchRaised([] {
        CatchFrame a;
        CatchFrame b;
        b.setFilter(0x5000);
        a.setFilter(0x5000);
        // Three frames: the helper's own, then a and b.
        EXPECT_EQ(catchFrameDepth(), 3);
        raiseError(0x5001);
    });
    EXPECT_EQ(outer.code, 0x5001);
    EXPECT_EQ(catchFrameDepth(), 0);
    // A popped frame's destructor does not pop anybody else's frame.
    CatchFrame kept;
    {
        CatchFrame early;
        early.pop();
        // Only kept remains after the explicit pop. The check after the block repeats the count
        // because the destructor of early runs in between and must not remove a second frame.
        EXPECT_EQ(catchFrameDepth(), 1);
    }
    EXPECT_EQ(catchFrameDepth(), 1);
}

// Stacks one frame per call and keeps them all alive until the recursion ends, as each call holds
// its frame while it makes the next.
void nest(int depthLeft, int& reached) {
    CatchFrame f;
    f.setFilter(0x7FFF);  // lets 0x100C through
    // Set only once the frame exists, so an attempt that overflows leaves the depth of the last
    // frame that fitted.
    reached = f.depth();
    if (depthLeft > 1) nest(depthLeft - 1, reached);
}

TEST(CatchFrames, TheFiftyEighthFrameRaisesStackOverflowBelow) {
    int reached = 0;
    // The outer helper frame is number 1; 56 more fill the stack and the
    // 57th attempt inside the helper is the 58th frame.
    auto full = catchRaised([&] { nest(kMaxCatchFrames, reached); });
    EXPECT_EQ(full.code, 0x100C);
    EXPECT_EQ(reached, kMaxCatchFrames);
    EXPECT_EQ(catchFrameDepth(), 0);

    // One level less: the helper's frame plus kMaxCatchFrames - 1 nested ones fill the stack
    // exactly, and nothing may be raised.
    auto fits = catchRaised([&] { nest(kMaxCatchFrames - 1, reached); });
    EXPECT_EQ(fits.code, -1);
    EXPECT_EQ(reached, kMaxCatchFrames);
}

// A text keeps at most 79 characters. The Z sits at index 78, the last one kept, so the comparison
// fails if the cut comes one character early or late.
TEST(Raising, TextsAreCutAndInternalChecksFormatted) {
    std::string longText(100, 'a');
    longText[78] = 'Z';
    auto cut = catchRaised([&] { raiseErrorText(longText.c_str(), 0x6003); });
    EXPECT_EQ(cut.text, longText.substr(0, 79));

    // A null text must stay distinguishable from an empty one, which is why hadText is checked and
    // not the string.
    auto none = catchRaised([] { raiseErrorText(nullptr, 0x6003); });
    EXPECT_FALSE(none.hadText);

    auto check = catchRaised([] { internalCheck(0x1000, "cmdparse", 417); });
    EXPECT_EQ(check.code, 0x1000);
    EXPECT_EQ(check.text, "Source file cmdparse, Line 417");
}

// Several errno values share one number: EPERM, EISDIR, EROFS and EIO all become 13 like EACCES,
// ENFILE joins EMFILE at 24, and EFBIG counts as a full disk, 28. The numbers are not simply errno
// values, as EDEADLK shows: it is 35 on Linux but must give 36.
TEST(OsErrors, ErrnoMapsOntoTheInterpretersNumbers) {
    const struct {
        int err;
        int number;
    } cases[] = {
        {ENOENT, 2},  {E2BIG, 7},   {ENOEXEC, 8}, {EBADF, 9},    {ENOMEM, 12}, {EACCES, 13},
        {EPERM, 13},  {EEXIST, 17}, {EXDEV, 18},  {EINVAL, 22},  {EMFILE, 24}, {ENFILE, 24},
        {ENOSPC, 28}, {EDOM, 33},   {ERANGE, 34}, {EDEADLK, 36}, {EISDIR, 13}, {ENOTDIR, 2},
        {EROFS, 13},  {EIO, 13},    {EFBIG, 28},  {ENOTSUP, 22},
    };
    for (auto c : cases) EXPECT_EQ(osErrorFromErrno(c.err), c.number) << c.err;
}

// Two sources compete for the number. One stored by setOsError wins over errno, but only for a
// single raise; after that errno is used until another is stored.
TEST(OsErrors, FileErrorsUseTheSetNumberElseErrno) {
    setOsError(28);
    // Set to a different error on purpose: a result of 2 instead of 28 would show that errno had
    // been preferred.
    errno = ENOENT;
    auto set = catchRaised([] { raiseOsError(); });
    EXPECT_EQ(set.code, 28);
    EXPECT_FALSE(set.hadText);

    errno = ENOENT;  // nothing set since the last raise: errno counts
    auto fromErrno = catchRaised([] { raiseFileError("/tmp/nosuch.dbf"); });
    EXPECT_EQ(fromErrno.code, 2);
    EXPECT_EQ(fromErrno.text, "/tmp/nosuch.dbf");
    // The number taken from errno stays readable through osError() after the raise.
    EXPECT_EQ(osError(), 2);
}

// Writes to stderr and flushes, so its line appears ahead of "pending", which is still waiting in
// the stdout buffer when the hook runs. The expected output relies on that order.
void sayHookRan() {
    std::fputs("hook ran\n", stderr);
    std::fflush(stderr);
}

TEST(LastResortDeathTest, UncaughtErrorsAreReportedAndExitWithOne) {
    // The report goes to standard output; send it to stderr for the matcher.
    auto uncaught = [](const char* text) {
        // EXPECT_EXIT runs the lambda in a child process, so neither this redirection nor the hook
        // set next reaches the other tests.
        dup2(2, 1);
        services().lastResort = sayHookRan;
        std::printf("pending ");  // buffered output is flushed first
        raiseErrorText(text, 0x6032);
    };
    // The pattern is anchored at both ends and fixes the whole sequence: hook, flushed output,
    // then the report, with no "Message:" line when there is no text.
    EXPECT_EXIT(uncaught(nullptr), testing::ExitedWithCode(1),
                "^hook ran\npending Error: Not enough memory to run program\n$");
    // Not anchored at the start, because the hook's line and the pending output come first here
    // too.
    EXPECT_EXIT(uncaught("MAIN.PRG"), testing::ExitedWithCode(1),
                "Error: Not enough memory to run program\nMessage: MAIN.PRG\n$");
}

// With no matching frame on the stack, the error must be reported at the point of the raise,
// without unwinding. The catch clause would accept any Raised, so if the stack were unwound
// "caught" would be printed and the pattern, anchored at "Error:", would fail.
TEST(LastResortDeathTest, AFrameThatDoesNotMatchDoesNotCatch) {
    auto filtered = [] {
        dup2(2, 1);
        CatchFrame f;
        f.setFilter(0x1001);
        try {
            raiseError(0x1008);
        } catch (Raised&) {
            std::puts("caught");
            throw;
        }
    };
    EXPECT_EXIT(filtered(), testing::ExitedWithCode(1), "^Error: No more memory\n$");
}

}  // namespace
}  // namespace qb
