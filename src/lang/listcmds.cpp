// listcmds: the handlers of LIST, DISPLAY and SHOW (see listcmds.h).
#include "lang/listcmds.h"

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/xfree.h"
#include "dbcmd/listrecs.h"
#include "expr/mvars.h"
#include "lang/setopts.h"
#include "resident/displays.h"
#include "screen/output.h"

namespace qb {

namespace {

// Carries out LIST, DISPLAY and SHOW. LIST and DISPLAY share one dispatcher and differ only in the
// paged argument, while SHOW hands two print callbacks to the memory usage listing. Structure and
// record listings are called without useOutputWindow(); the other targets get it here first.
void listOrDisplay(bool paged, std::uint16_t flags, std::uint16_t option, ArgSlots& slots) {
    switch (option) {
    case ListStructure: listStructure(paged); return;
    // Only this target looks at flags and slots; the rest ignore an OFF bit.
    case ListRecords: listRecords(paged, (flags & kListOff) != 0, slots, kListFieldsSlot); return;
    case ListMemory:
        useOutputWindow();
        listMemory(paged);
        return;
    case ListStatus:
        useOutputWindow();
        listStatus(paged);
        return;
    case ListHotKeys:
        useOutputWindow();
        listHotKeys(paged);
        return;
    case ListKeys:
        useOutputWindow();
        listKeys(paged);
        return;
    default: raiseError(kErrNoTable);
    }
}

// At file scope because usageNewLine() takes no argument that could carry the count.
int g_usageLines = 0;
void usagePrint(const char* text) { writeText(text); }
void usageNewLine() {
    pause(g_usageLines);
    writeText("\n");
}

}  // namespace

void listCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots) {
    listOrDisplay(false, flags, option, slots);
}
void displayCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots) {
    listOrDisplay(true, flags, option, slots);
}

void showCommand(std::uint16_t, std::uint16_t option, ArgSlots&) {
    useOutputWindow();
    // The window is already up here, even for the options that print nothing.
    if (option != ShowMemoryUsage) return;
    // Without this reset a second listing would start from the count the previous one left.
    g_usageLines = 0;
    memoryUsageListing(usagePrint, usageNewLine);
}

}  // namespace qb
