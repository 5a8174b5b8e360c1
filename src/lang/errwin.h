// errwin: the program error window, the change records it produces and the
// change summary written to the SET LOGFILE file when a program ends.
//
// The error window is created for one question and deleted afterwards:
// single frame, title "@errwin%03d" (program depth; "@" titles are not
// shown), 78 x 7 at the top left of the desktop, line input ending on LF,
// Enter, Esc and F1.  While it is open it is protected and it is the output
// window, so every output of the question goes into it; afterwards the
// previous output window name is back in force.
//
// A change record ("PG tmp") holds a corrected statement: its text ("Temp",
// exactly as long as the text), the text compiled into a memory stream and
// the statement's line number.  A program's records form a list in its
// ProgramFrame, newest first; record k (1-based, counted from the oldest) is
// what an XSEG segment reference of k means.  Records live until their
// program ends.
#pragma once
#include <cstdint>

#include "core/errors.h"

namespace qb {

struct CodeStream;
struct ProgramFrame;

struct ChangeRecord {
    ChangeRecord* next;  // the record made before this one
    char* text;
    CodeStream* code;
    std::uint16_t lineNumber;
};

enum ErrorAnswer : int { AnswerAccept = 1, AnswerIgnore = 2, AnswerCancel = 3 };

// The longest statement text the window can edit; a longer one is offered
// cut to this length.
constexpr int kErrorEditMax = 255;

// Shows the window and lets the user edit `lineText` (a 512-byte buffer, at
// most 255 characters are edited) in place.  `text` may be nullptr or "".
int errorWindow(char* lineText, const char* programName, int lineNumber, ErrorCode code,
                const char* text);

// The record that segment reference `number` names, nullptr for none.
ChangeRecord* findChange(ProgramFrame* program, std::uint16_t number);
// Makes (record == nullptr) or renews a record with `text` compiled anew;
// returns its segment reference number and stores the compile result's
// class in `classOut`.
std::uint16_t makeChange(ProgramFrame* program, ChangeRecord* record, const char* text,
                         std::uint16_t lineNumber, std::uint8_t& classOut);

// When the current program ends: writes the summary if it has records and a
// log file is set (0x1000 = normal end, which the runner also passes for a
// program left by RETURN), and frees the records in any case.
void writeChangeSummary(ErrorCode code);
// Frees a program's records without writing anything.
void freeChanges(ProgramFrame* program);

}  // namespace qb
