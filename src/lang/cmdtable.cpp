// cmdtable: the one command table (see cmdtable.h), the grammars of the
// commands whose subsystem is not built yet, and the handlers of the error
// command and of the application-layer commands.
//
// Invariants: row n holds command number n (checked at compile time); every
// row from 1 to 61 has a grammar (checked by the grammar tests); a row's handler is a subsystem's handler
// or nullptr, never a stand-in that hides the missing subsystem.
#include "lang/cmdtable.h"

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/services.h"
#include "dbcmd/auxfile.h"
#include "dbcmd/closecmd.h"
#include "dbcmd/indexcmds.h"
#include "lang/binprog.h"
#include "lang/listcmds.h"
#include "lang/program.h"
#include "lang/setopts.h"
#include "lang/synonyms.h"
#include "lang/varcmds.h"
#include "resident/rescmds.h"
#include "screen/lineedit.h"
#include "screen/output.h"
#include "screen/saycmd.h"

namespace qb {

namespace {

// --- grammars of the commands still to come (tables, indexes, READ, PASTE) ---
constexpr char kUseGrammar[] = R"("USE " [ 9:0 [ { "INDEX " 9:1* | "ALIAS " 8:2 } ] ])";
constexpr char kSumGrammar[] = R"("SUM " <81>)";
constexpr char kSkipGrammar[] = R"("SKIP " [ 7:0 ])";
constexpr char kSelectGrammar[] = R"("SELECT " { 8:0 ! | 6:0 ! })";
constexpr char kReplaceGrammar[] = R"("REPLACE " [ <89> ] 8:0 "WITH " 7:6 [ <89> ])";
constexpr char kRecallGrammar[] = R"("RECALL " [ <89> ])";
constexpr char kReadGrammar[] = R"("READ " [ "SAVE " +12 ])";
constexpr char kPasteGrammar[] = R"("PASTE " +5 { <89> | 7:6* })";
constexpr char kLocateGrammar[] = R"("LOCATE " +8 <89>)";
constexpr char kGotoGrammar[] = R"("GOTO " <85>)";
constexpr char kGoGrammar[] = R"("GO " <85>)";
constexpr char kDirGrammar[] = R"("DIR " [ 9:0 ])";
constexpr char kDeleteGrammar[] = R"("DELETE " [ <89> ])";
constexpr char kCountGrammar[] = R"("COUNT " +8 [ { "TO " 8:0 | <89> } ])";
constexpr char kContinueGrammar[] = R"("CONTINUE ")";
constexpr char kAverageGrammar[] = R"("AVERAGE " <81>)";

// --- the application-layer commands --------------------------------------------
constexpr char kSuspendGrammar[] = R"("SUSPEND " +12)";
constexpr char kResumeGrammar[] = R"("RESUME ")";
constexpr char kResidentGrammar[] = R"("RESIDENT " [ "CLEAR " +12 ])";
constexpr std::uint16_t kResidentClear = flagBit(12);
constexpr char kQuitGrammar[] = R"("QUIT " [ { "NOCLOSE " +12 ! | "WITH " 8:0 ! } ])";
constexpr std::uint16_t kQuitNoClose = flagBit(12);
constexpr int kQuitWithSlot = 0;
constexpr char kCommandGrammar[] = R"("COMMAND ")";

void commandCommand(std::uint16_t, std::uint16_t, ArgSlots&) { services().commandLoop(false); }
void suspendCommand(std::uint16_t, std::uint16_t, ArgSlots&) { services().commandLoop(true); }
void resumeCommand(std::uint16_t, std::uint16_t, ArgSlots&) { services().resume(); }
void residentCommand(std::uint16_t flags, std::uint16_t, ArgSlots&) {
    services().goResident((flags & kResidentClear) != 0);
}
void quitCommand(std::uint16_t flags, std::uint16_t, ArgSlots& slots) {
    services().quit((flags & kQuitNoClose) != 0, slotText(slots, kQuitWithSlot));
}

// --- 0: the error command ----------------------------------------------------------
// The option is the ErrorCode, slot 0 the error text if there was one.
constexpr int kErrorTextSlot = 0;
void errorCommand(std::uint16_t, std::uint16_t option, ArgSlots& slots) {
    if (slotGiven(slots, kErrorTextSlot)) raiseErrorText(slotText(slots, kErrorTextSlot), option);
    raiseError(option);
}

// --- the table ---------------------------------------------------------------------------

constexpr CommandRow kCommands[kCommandCount + 1] = {
    {CmdError,         "(error)",    nullptr,               errorCommand,         PropNone},
    {CmdWait,          "WAIT",       kWaitGrammar,          waitCommand,          PropNone},
    {CmdUse,           "USE",        kUseGrammar,           nullptr,              PropNone},
    {CmdSuspend,       "SUSPEND",    kSuspendGrammar,       suspendCommand,       PropNone},
    {CmdSum,           "SUM",        kSumGrammar,           nullptr,              PropScope},
    {CmdStore,         "STORE",      kStoreGrammar,         storeCommand,         PropNone},
    {CmdSound,         "SOUND",      kSoundGrammar,         soundHandler,         PropNone},
    {CmdSkip,          "SKIP",       kSkipGrammar,          nullptr,              PropNone},
    {CmdShow,          "SHOW",       kShowGrammar,          showCommand,          PropNone},
    {CmdSet,           "SET",        kSetGrammar,           setCommand,           PropNone},
    {CmdSelect,        "SELECT",     kSelectGrammar,        nullptr,              PropNone},
    {CmdSeek,          "SEEK",       kSeekGrammar,          seekCommand,          PropNone},
    {CmdReturn,        "RETURN",     kReturnGrammar,        returnCommand,        PropNone},
    {CmdResume,        "RESUME",     kResumeGrammar,        resumeCommand,        PropNone},
    {CmdResident,      "RESIDENT",   kResidentGrammar,      residentCommand,      PropNone},
    {CmdReplace,       "REPLACE",    kReplaceGrammar,       nullptr,              PropScope},
    {CmdRelease,       "RELEASE",    kReleaseGrammar,       releaseCommand,       PropNone},
    {CmdReindex,       "REINDEX",    kReindexGrammar,       reindexCommand,       PropNone},
    {CmdRecall,        "RECALL",     kRecallGrammar,        nullptr,              PropScope},
    {CmdRead,          "READ",       kReadGrammar,          nullptr,              PropNone},
    {CmdQuit,          "QUIT",       kQuitGrammar,          quitCommand,          PropNone},
    {CmdPublic,        "PUBLIC",     kPublicGrammar,        publicCommand,        PropNone},
    {CmdPrivate,       "PRIVATE",    kPrivateGrammar,       privateCommand,       PropNone},
    {CmdPaste,         "PASTE",      kPasteGrammar,         nullptr,              PropScope},
    {CmdParameters,    "PARAMETERS", kParametersGrammar,    parametersCommand,    PropNone},
    {CmdOtherwise,     "OTHERWISE",  kOtherwiseGrammar,     otherwiseCommand,     PropCase},
    {CmdOnError,       "ON ERROR",   kOnErrorGrammar,       onErrorCommand,       PropNone},
    {CmdLoop,          "LOOP",       kLoopGrammar,          loopCommand,          PropNone},
    {CmdLocate,        "LOCATE",     kLocateGrammar,        nullptr,              PropScope},
    {CmdList,          "LIST",       kListGrammar,          listCommand,          PropScope},
    {CmdKeyboard,      "KEYBOARD",   kKeyboardGrammar,      keyboardHandler,      PropNone},
    {CmdInput,         "INPUT",      kInputGrammar,         acceptInputCommand,   PropNone},
    {CmdIndexOn,       "INDEX ON",   kIndexOnGrammar,       indexOnCommand,       PropNone},
    {CmdIf,            "IF",         kIfGrammar,            ifCommand,            PropIf},
    {CmdGoto,          "GOTO",       kGotoGrammar,          nullptr,              PropNone},
    {CmdGo,            "GO",         kGoGrammar,            nullptr,              PropNone},
    {CmdFind,          "FIND",       kFindGrammar,          findCommand,          PropNone},
    {CmdFile,          "FILE",       kFileGrammar,          fileCommand,          PropNone},
    {CmdExit,          "EXIT",       kExitGrammar,          exitCommand,          PropNone},
    {CmdEndif,         "ENDIF",      kEndifGrammar,         endifCommand,         PropIf},
    {CmdEnddo,         "ENDDO",      kEnddoGrammar,         enddoCommand,         PropLoop},
    {CmdEndcase,       "ENDCASE",    kEndcaseGrammar,       endcaseCommand,       PropCase},
    {CmdElse,          "ELSE",       kElseGrammar,          elseCommand,          PropIf},
    {CmdDo,            "DO",         kDoGrammar,            doCommand,            PropLoop | PropCase | PropScope},
    {CmdDisplay,       "DISPLAY",    kDisplayGrammar,       displayCommand,       PropScope},
    {CmdDir,           "DIR",        kDirGrammar,           nullptr,              PropNone},
    {CmdDelete,        "DELETE",     kDeleteGrammar,        nullptr,              PropScope},
    {CmdCount,         "COUNT",      kCountGrammar,         nullptr,              PropScope},
    {CmdContinue,      "CONTINUE",   kContinueGrammar,      nullptr,              PropNone},
    {CmdCompile,       "COMPILE",    kCompileGrammar,       compileCommand,       PropNone},
    {CmdCommand,       "COMMAND",    kCommandGrammar,       commandCommand,       PropNone},
    {CmdClose,         "CLOSE",      kCloseGrammar,         closeCommand,         PropNone},
    {CmdClear,         "CLEAR",      kClearGrammar,         clearHandler,         PropNone},
    {CmdCase,          "CASE",       kCaseGrammar,          caseCommand,          PropCase},
    {CmdCancel,        "CANCEL",     kCancelGrammar,        cancelCommand,        PropNone},
    {CmdAverage,       "AVERAGE",    kAverageGrammar,       nullptr,              PropScope},
    {CmdAppend,        "APPEND",     kAppendGrammar,        appendHandler,        PropNone},
    {CmdAccept,        "ACCEPT",     kAcceptGrammar,        acceptInputCommand,   PropNone},
    {CmdAt,            "@",          kAtGrammar,            atCommand,            PropNone},
    {CmdPrintSameLine, "??",         kPrintSameLineGrammar, printSameLineCommand, PropNone},
    {CmdPrint,         "?",          kPrintGrammar,         printCommand,         PropNone},
    {CmdName,          "=",          kNameGrammar,          nameCommand,          PropScope},
};

constexpr bool rowsAreNumbered() {
    for (int i = 0; i <= kCommandCount; ++i)
        if (kCommands[i].number != i) return false;
    return true;
}
static_assert(rowsAreNumbered(), "row n of the command table must hold command n");

}  // namespace

const CommandRow& commandRow(int number) {
    if (number < 0 || number > kCommandCount) internalCheck(kErrNull, "cmdtable", __LINE__);
    return kCommands[number];
}

const char* commandKeyword(int number) {
    return number >= 0 && number <= kCommandCount ? kCommands[number].keyword : "";
}

}  // namespace qb
