// cmdtable: the command table -- one row per command, indexed by the
// parsed command number.
//
// A row holds everything that makes a command: its number (the grammar
// that matched, 1..61, tried in that order; compiled programs carry these
// numbers, so they never change and a new command takes number 62), its
// keyword for messages, its grammar in the readable notation of grammar.h,
// its handler and its properties.  The grammar text and the names of its
// options, flags and slots live in the header of the subsystem whose
// handler reads them (screen/, dbcmd/, resident/, lang/); the row refers to
// them.  Row 0 is the error command a line that did not compile becomes.
//
// A row without a handler is a command this interpreter does not carry out
// (the table, index, READ and PASTE commands): the dispatcher raises 0x6037 ("Command not supported in runtime") with the
// row's keyword as the error text, e.g. "Command not supported in runtime,
// USE".  The commands of the application layer (COMMAND, SUSPEND, RESUME,
// RESIDENT, QUIT) have handlers here that call through the services record
// (core/services.h), which app/lifecycle.cpp fills at start-up.
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

// Command numbers: the grammar that matched (1..61), 0 for an error command,
// 0xFF for a deferred (macro-substituted) program line.
enum Command : std::uint8_t {
    CmdError = 0,
    CmdWait,
    CmdUse,
    CmdSuspend,
    CmdSum,
    CmdStore,
    CmdSound,
    CmdSkip,
    CmdShow,
    CmdSet,
    CmdSelect,
    CmdSeek,
    CmdReturn,
    CmdResume,
    CmdResident,
    CmdReplace,
    CmdRelease,
    CmdReindex,
    CmdRecall,
    CmdRead,
    CmdQuit,
    CmdPublic,
    CmdPrivate,
    CmdPaste,
    CmdParameters,
    CmdOtherwise,
    CmdOnError,
    CmdLoop,
    CmdLocate,
    CmdList,
    CmdKeyboard,
    CmdInput,
    CmdIndexOn,
    CmdIf,
    CmdGoto,
    CmdGo,
    CmdFind,
    CmdFile,
    CmdExit,
    CmdEndif,
    CmdEnddo,
    CmdEndcase,
    CmdElse,
    CmdDo,
    CmdDisplay,
    CmdDir,
    CmdDelete,
    CmdCount,
    CmdContinue,
    CmdCompile,
    CmdCommand,
    CmdClose,
    CmdClear,
    CmdCase,
    CmdCancel,
    CmdAverage,
    CmdAppend,
    CmdAccept,
    CmdAt,
    CmdPrintSameLine,
    CmdPrint,
    CmdName,  // 59 "??", 60 "?", 61
    CmdDeferred = 0xFF,
};
constexpr int kCommandCount = 61;

// What a command's grammar can set, as the parser and dispatcher see it in
// the flag word: the statement classes (flag bits 0-2, which the program
// runner skips by) and whether it reaches the record-scope clause (flag
// bit 6, for which the dispatcher builds a scope).  A test checks them
// against the built grammars.
enum CommandProperty : std::uint8_t {
    PropNone = 0,
    PropLoop = 0x01,   // DO WHILE, ENDDO
    PropIf = 0x02,     // IF, ELSE, ENDIF
    PropCase = 0x04,   // DO CASE, CASE, OTHERWISE, ENDCASE
    PropScope = 0x08,  // takes a record scope
};

struct CommandRow {
    std::uint8_t number;      // the parsed command number (a stored contract)
    const char* keyword;      // for messages: "USE", "?", "=" for 61
    const char* grammar;      // readable notation; nullptr only for row 0
    CommandHandler handler;   // nullptr: raises 0x6037 with the keyword
    std::uint8_t properties;  // CommandProperty bits
};

// Row `number` (0..61); internalCheck outside.
const CommandRow& commandRow(int number);
// The keyword of a command number, "" outside 0..61.
const char* commandKeyword(int number);

}  // namespace qb
