// errwin: the program error window, change records and the change summary
// (see errwin.h).
//
// Invariants: the window exists only while its question is open and is
// removed on every path, with the saved output window name put back; a
// change record is either fully made (text, code, place in the list) or not
// made at all.
#include "lang/errwin.h"

#include <cstdio>
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/keyboard.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/codestream.h"
#include "lang/cmdparse.h"
#include "lang/program.h"
#include "platform/fs.h"
#include "screen/lineedit.h"
#include "screen/output.h"
#include "screen/window.h"

namespace qb {

namespace {

// Asks the user about a stopped statement in a temporary window and keeps the corrected statements
// of a running program. errorWindow builds the window, prints the heading, has the caller's buffer
// edited in place and turns the ending key into an answer. makeChange compiles a corrected text
// and links or renews a record in the program's list, and findChange turns the number it returned
// back into that record. writeChangeSummary works on the current program's list, so it has to run
// while that program's frame is still current.
constexpr int kWindowWidth = 78;
constexpr int kWindowHeight = 7;
constexpr int kEditSize = kErrorEditMax + 1;
// The 0 ends the list. Esc and F1 get answers of their own in errorWindow; the other two keys both
// mean acceptance.
const std::uint8_t kTerminators[] = {KeyLineFeed, KeyEnter, KeyEsc, KeyF1, 0};

// The window with `name` becomes the output window again (if it exists).
void restoreOutput(const char* name) {
    setOutputName(name);
    if (Window* w = findWindow(name)) {
        setOutputWindow(w);
        selectWindow(w);
    }
}

void printHeading(const char* programName, int lineNumber, ErrorCode code, const char* text) {
    if (code != kErrStepInterrupt) noteErrorReported();
    if (code == kErrInterrupt) {
        // The texts stop in the middle of a word because the shared printText below starts with
        // "n": the user reads "In PROG, line number 12" here and "Error in PROG, line number 12"
        // in the error branch.
        writeText("*** INTERRUPTED ***\nI");
    } else if (code == kErrStepInterrupt) {
        writeText("*** PROGRAM STEP ***\nI");
    } else {
        writeText("Error: ");
        // kErrNull has no message of its own to print, so the caller's text follows "Error: "
        // directly, without the comma.
        if (code != kErrNull) {
            writeText(messageText(code));
            if (text) writeText(", ");
        }
        if (text) writeText(text);
        writeText("\nError i");
    }
    printText("n %s, line number %d", programName, lineNumber);
    writeText("\nChange command; ESC to cancel; F1 to ignore\n\n> ");
}

Window* createErrorWindow(char* title) {
    // At program depth 3 the title is "@errwin003". The title doubles as the output window name,
    // so nested programs must not share one.
    std::snprintf(title, kTitleKeyMax + 1, "@errwin%03d", programDepth());
    Window* w = createWindow(FrameSingle);
    CatchFrame frame;
    try {
        setTitle(w, title);
        resizeWindow(w, kWindowWidth, kWindowHeight);
        moveWindow(w, 0, 0);
        setTerminators(w, kTerminators);
        attachWindow(desktopWindow(), w);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        // The caller has no pointer to the window yet, so a failure during set-up has to delete it
        // here before the error travels on.
        deleteWindow(w);
        reraise(frame);
    }
    return w;
}

// Counts from the record to the end of the list. As the list is newest first, the oldest of three
// records gives 1 and the newest 3, and a number stays the same when later records are put in
// front.
int recordNumber(const ChangeRecord* record) {
    int n = 0;
    for (; record; record = record->next) ++n;
    return n;
}

void freeRecord(ChangeRecord* record) {
    memFree(record->text);
    if (record->code) releaseStream(record->code);
    memFree(record);
}

// Appends the summary to the log file; nothing when it cannot be opened.
void writeLog(const char* logName, ErrorCode code, const ProgramFrame* program) {
    char native[kPathBufferSize];
    char existing[kPathBufferSize];
    if (!fsNativeName(logName, native, sizeof native)) return;
    const char* name = fsResolveExisting(native, existing, sizeof existing) ? existing : native;
    std::FILE* log = fsAppendStream(name);
    if (!log) return;
    std::fprintf(log, "----------\nProgram: %s    ", currentProgramName());
    if (code == kErrNull) std::fputs("Normal Completion\n", log);
    else std::fprintf(log, "Terminated with error: \"%s\"\n", messageText(code));
    std::fputs("\nChange summary:\n\n", log);
    // Follows the list as linked, so the latest correction is printed first.
    for (const ChangeRecord* r = program->changes; r; r = r->next)
        std::fprintf(log, "L%-4d:%s\n", r->lineNumber, r->text);
    std::fclose(log);
}

}  // namespace

int errorWindow(char* lineText, const char* programName, int lineNumber, ErrorCode code,
                const char* text) {
    if (text && !*text) text = nullptr;
    char title[kTitleKeyMax + 1];
    Window* w = createErrorWindow(title);
    char* savedName = nullptr;
    int key = 0;
    CatchFrame frame;
    try {
        // The old name must be copied before setOutputName replaces it, since it is needed again
        // once the window is gone.
        savedName = memDup(outputName(), TagTemp);
        setOutputName(title);
        setProtected(w, true);
        selectWindow(w);
        printHeading(programName, lineNumber, code, text);
        editLine(lineText, static_cast<int>(std::strlen(lineText)), kEditSize);
        // The key is stored in the window, so it has to be read before deleteWindow.
        key = w->lastKey;
        frame.pop();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        setProtected(w, false);
        deleteWindow(w);
        // savedName is still nullptr if memDup itself raised; the output name was not changed by
        // then and needs no restoring.
        if (savedName) {
            restoreOutput(savedName);
            memFree(savedName);
        }
        reraise(frame);
    }
    setProtected(w, false);
    deleteWindow(w);
    restoreOutput(savedName);
    memFree(savedName);
    if (key == KeyEsc) return AnswerCancel;
    if (key == KeyF1) return AnswerIgnore;
    return AnswerAccept;
}

ChangeRecord* findChange(ProgramFrame* program, std::uint16_t number) {
    if (!program || number == 0) return nullptr;
    int total = recordNumber(program->changes);
    ChangeRecord* r = program->changes;
    // Steps from the newest record, numbered total, down to the wanted one: with three records and
    // number 1, k goes 3, 2, 1 and r moves two links to the oldest.
    for (int k = total; r && k > number; --k) r = r->next;
    return r;
}

std::uint16_t makeChange(ProgramFrame* program, ChangeRecord* record, const char* text,
                         std::uint16_t lineNumber, std::uint8_t& classOut) {
    // Compiling and copying come first because both can raise; until they succeed, held by their
    // owners, neither the list nor an existing record is touched.
    StreamRef code(createStream(kMemoryStreamHandle, true));
    std::uint16_t result = compileCommandLine(code, text, false);
    ArenaPtr<char> copy(memDup(text, TagTemp));
    if (!record) {
        record = static_cast<ChangeRecord*>(memAlloc(sizeof(ChangeRecord), TagPgTmp));
        // The fields are filled before the record becomes the list head; the null text and code
        // let the replacement steps below serve new and renewed records alike.
        record->next = program->changes;
        record->text = nullptr;
        record->code = nullptr;
        record->lineNumber = lineNumber;
        program->changes = record;
    }
    memFree(record->text);
    record->text = copy.release();
    CodeStream* replaced = record->code;
    record->code = code.take();
    releaseStream(replaced);
    // Keeps the three statement class bits (loop, if, case) of the compile result.
    classOut = static_cast<std::uint8_t>(result & 7);
    return static_cast<std::uint16_t>(recordNumber(record));
}

void freeChanges(ProgramFrame* program) {
    if (!program) return;
    while (ChangeRecord* r = program->changes) {
        // The head is unlinked before it is freed, because its next pointer is gone afterwards.
        program->changes = r->next;
        freeRecord(r);
    }
}

void writeChangeSummary(ErrorCode code) {
    ProgramFrame* program = currentProgram();
    if (!program || !program->changes) return;
    if (const char* logName = settings().logFile) writeLog(logName, code, program);
    // Runs whether or not a log was written, and after writeLog, which still reads the records.
    freeChanges(program);
}

}  // namespace qb
