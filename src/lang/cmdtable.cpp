// cmdtable: the one command table (see cmdtable.h), the grammars of the
// commands that have no handler (their rows raise 0x6037), and the handlers
// of the error command and of the application-layer commands.
//
// Invariants: row n holds command number n (checked at compile time); every
// row from 1 to 61 has a grammar (checked by the grammar tests); a row's handler is a subsystem's handler
// or nullptr (0x6037 with the keyword), never a handler that silently does nothing.
#include "lang/cmdtable.h"

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/services.h"
#include "dbcmd/auxfile.h"
#include "dbcmd/changecmds.h"
#include "dbcmd/closecmd.h"
#include "dbcmd/indexcmds.h"
#include "dbcmd/listrecs.h"
#include "dbcmd/movecmds.h"
#include "dbcmd/totalcmds.h"
#include "dbcmd/usecmd.h"
#include "lang/binprog.h"
#include "lang/listcmds.h"
#include "lang/program.h"
#include "lang/setopts.h"
#include "lang/synonyms.h"
#include "lang/varcmds.h"
#include "resident/paste.h"
#include "resident/rescmds.h"
#include "screen/getread.h"
#include "screen/lineedit.h"
#include "screen/output.h"
#include "screen/saycmd.h"

namespace qb {

namespace {

// --- the application-layer commands --------------------------------------------
constexpr char kSuspendGrammar[] = R"("SUSPEND " +12)";
constexpr char kResumeGrammar[] = R"("RESUME ")";
constexpr char kResidentGrammar[] = R"("RESIDENT " [ "CLEAR " +12 ])";
// Has to stay the number after the plus sign in kResidentGrammar, since that is how the matched
// CLEAR reaches residentCommand. Bit 12 lies clear of the bits dispatch reads for itself: 0-2 for
// the class, 3, 4, 5 and 8 for the scope request.
constexpr std::uint16_t kResidentClear = flagBit(12);
constexpr char kQuitGrammar[] = R"("QUIT " [ { "NOCLOSE " +12 ! | "WITH " 8:0 ! } ])";
// The same bit as kResidentClear without a clash, because a handler receives only the flags of its
// own command's record.
constexpr std::uint16_t kQuitNoClose = flagBit(12);
// The number after the colon in kQuitGrammar; the two must change together, or quitCommand reads
// an empty slot.
constexpr int kQuitWithSlot = 0;
constexpr char kCommandGrammar[] = R"("COMMAND ")";

// COMMAND and SUSPEND enter the same loop hook and differ only in the argument. Dispatch has
// already raised the command depth when a handler runs and lowers it again on the way out, also
// when the hook raises, so these handlers need no cleanup of their own.
void commandCommand(std::uint16_t, std::uint16_t, ArgSlots&) { services().commandLoop(false); }
void suspendCommand(std::uint16_t, std::uint16_t, ArgSlots&) { services().commandLoop(true); }
void resumeCommand(std::uint16_t, std::uint16_t, ArgSlots&) { services().resume(); }
void residentCommand(std::uint16_t flags, std::uint16_t, ArgSlots&) {
    services().goResident((flags & kResidentClear) != 0);
}
void quitCommand(std::uint16_t flags, std::uint16_t, ArgSlots& slots) {
    // Without a WITH clause slot 0 stays empty and slotText yields nullptr, so the quit hook has
    // to accept a null text.
    services().quit((flags & kQuitNoClose) != 0, slotText(slots, kQuitWithSlot));
}

// --- 0: the error command ----------------------------------------------------------
// The option is the ErrorCode, slot 0 the error text if there was one.
constexpr int kErrorTextSlot = 0;
// Runs what emitErrorCommand stored for a line that did not compile, so the error appears when the
// statement runs and not while it is compiled. For code 0x4021 the record is 00 21 40 00 00;
// dispatch reads the option back low byte first as 0x4021 and passes it here.
void errorCommand(std::uint16_t, std::uint16_t option, ArgSlots& slots) {
    // The slot is filled only when the compile error carried a text. raiseErrorText does not
    // return, so the plain raise below serves errors without one, such as those from
    // compileErrorLine.
    if (slotGiven(slots, kErrorTextSlot)) raiseErrorText(slotText(slots, kErrorTextSlot), option);
    raiseError(option);
}

// --- the table ---------------------------------------------------------------------------

constexpr CommandRow kCommands[kCommandCount + 1] = {
    {CmdError, "(error)", nullptr, errorCommand, PropNone},
    {CmdWait, "WAIT", kWaitGrammar, waitCommand, PropNone},
    {CmdUse, "USE", kUseGrammar, useCommand, PropNone},
    {CmdSuspend, "SUSPEND", kSuspendGrammar, suspendCommand, PropNone},
    {CmdSum, "SUM", kSumGrammar, sumCommand, PropScope},
    {CmdStore, "STORE", kStoreGrammar, storeCommand, PropNone},
    {CmdSound, "SOUND", kSoundGrammar, soundHandler, PropNone},
    {CmdSkip, "SKIP", kSkipGrammar, skipCommand, PropNone},
    {CmdShow, "SHOW", kShowGrammar, showCommand, PropNone},
    {CmdSet, "SET", kSetGrammar, setCommand, PropNone},
    {CmdSelect, "SELECT", kSelectGrammar, selectCommand, PropNone},
    {CmdSeek, "SEEK", kSeekGrammar, seekCommand, PropNone},
    {CmdReturn, "RETURN", kReturnGrammar, returnCommand, PropNone},
    {CmdResume, "RESUME", kResumeGrammar, resumeCommand, PropNone},
    {CmdResident, "RESIDENT", kResidentGrammar, residentCommand, PropNone},
    {CmdReplace, "REPLACE", kReplaceGrammar, replaceCommand, PropScope},
    {CmdRelease, "RELEASE", kReleaseGrammar, releaseCommand, PropNone},
    {CmdReindex, "REINDEX", kReindexGrammar, reindexCommand, PropNone},
    {CmdRecall, "RECALL", kRecallGrammar, recallCommand, PropScope},
    {CmdRead, "READ", kReadGrammar, readCommand, PropNone},
    {CmdQuit, "QUIT", kQuitGrammar, quitCommand, PropNone},
    {CmdPublic, "PUBLIC", kPublicGrammar, publicCommand, PropNone},
    {CmdPrivate, "PRIVATE", kPrivateGrammar, privateCommand, PropNone},
    {CmdPaste, "PASTE", kPasteGrammar, pasteHandler, PropScope},
    {CmdParameters, "PARAMETERS", kParametersGrammar, parametersCommand, PropNone},
    {CmdOtherwise, "OTHERWISE", kOtherwiseGrammar, otherwiseCommand, PropCase},
    {CmdOnError, "ON ERROR", kOnErrorGrammar, onErrorCommand, PropNone},
    {CmdLoop, "LOOP", kLoopGrammar, loopCommand, PropNone},
    {CmdLocate, "LOCATE", kLocateGrammar, locateCommand, PropScope},
    {CmdList, "LIST", kListGrammar, listCommand, PropScope},
    {CmdKeyboard, "KEYBOARD", kKeyboardGrammar, keyboardHandler, PropNone},
    {CmdInput, "INPUT", kInputGrammar, acceptInputCommand, PropNone},
    {CmdIndexOn, "INDEX ON", kIndexOnGrammar, indexOnCommand, PropNone},
    {CmdIf, "IF", kIfGrammar, ifCommand, PropIf},
    {CmdGoto, "GOTO", kGotoGrammar, goCommand, PropNone},
    {CmdGo, "GO", kGoGrammar, goCommand, PropNone},
    {CmdFind, "FIND", kFindGrammar, findCommand, PropNone},
    {CmdFile, "FILE", kFileGrammar, fileCommand, PropNone},
    {CmdExit, "EXIT", kExitGrammar, exitCommand, PropNone},
    {CmdEndif, "ENDIF", kEndifGrammar, endifCommand, PropIf},
    {CmdEnddo, "ENDDO", kEnddoGrammar, enddoCommand, PropLoop},
    {CmdEndcase, "ENDCASE", kEndcaseGrammar, endcaseCommand, PropCase},
    {CmdElse, "ELSE", kElseGrammar, elseCommand, PropIf},
    {CmdDo, "DO", kDoGrammar, doCommand, PropLoop | PropCase | PropScope},
    {CmdDisplay, "DISPLAY", kDisplayGrammar, displayCommand, PropScope},
    {CmdDir, "DIR", kDirGrammar, dirCommand, PropNone},
    {CmdDelete, "DELETE", kDeleteGrammar, deleteCommand, PropScope},
    {CmdCount, "COUNT", kCountGrammar, countCommand, PropScope},
    {CmdContinue, "CONTINUE", kContinueGrammar, continueCommand, PropNone},
    {CmdCompile, "COMPILE", kCompileGrammar, compileCommand, PropNone},
    {CmdCommand, "COMMAND", kCommandGrammar, commandCommand, PropNone},
    {CmdClose, "CLOSE", kCloseGrammar, closeCommand, PropNone},
    {CmdClear, "CLEAR", kClearGrammar, clearHandler, PropNone},
    {CmdCase, "CASE", kCaseGrammar, caseCommand, PropCase},
    {CmdCancel, "CANCEL", kCancelGrammar, cancelCommand, PropNone},
    {CmdAverage, "AVERAGE", kAverageGrammar, averageCommand, PropScope},
    {CmdAppend, "APPEND", kAppendGrammar, appendHandler, PropNone},
    {CmdAccept, "ACCEPT", kAcceptGrammar, acceptInputCommand, PropNone},
    {CmdAt, "@", kAtGrammar, atCommand, PropNone},
    {CmdPrintSameLine, "??", kPrintSameLineGrammar, printSameLineCommand, PropNone},
    {CmdPrint, "?", kPrintGrammar, printCommand, PropNone},
    {CmdName, "=", kNameGrammar, nameCommand, PropScope},
};

// Evaluated by the compiler over all rows, row 0 included, hence the <= in the loop. A row left
// out is caught too: the rows after it move up one place, and the unfilled last element has number
// 0 instead of kCommandCount.
constexpr bool rowsAreNumbered() {
    for (int i = 0; i <= kCommandCount; ++i)
        if (kCommands[i].number != i) return false;
    return true;
}
// Lookups index the table by command number without searching, so a misplaced row would run
// another command's handler. Only the numbers are compared: a wrong keyword, grammar or handler in
// a row still compiles. Keep existing numbers when adding commands, because compiled .qbb files
// store them in their command records.
static_assert(rowsAreNumbered(), "row n of the command table must hold command n");

}  // namespace

// Accepts 0, the error command, up to kCommandCount. dispatchCommand replaces a larger number by 0
// before calling, and dispatchCommandWith then rejects the record itself. The reference points
// into the constant table and stays valid for the whole run.
const CommandRow& commandRow(int number) {
    if (number < 0 || number > kCommandCount) internalCheck(kErrNull, "cmdtable", __LINE__);
    return kCommands[number];
}

// Unlike commandRow this takes any number and answers "" outside the table, so a caller putting
// together an error message does not run into a second error. Dispatch uses it to name a command
// whose row has no handler. The text is a constant that callers must not free.
const char* commandKeyword(int number) {
    return number >= 0 && number <= kCommandCount ? kCommands[number].keyword : "";
}

}  // namespace qb
