// saycmd: @ SAY, the @ box / clear / scroll forms and CLEAR.
//
// All positions are numbers already evaluated by the handler; they are
// truncated toward zero by screenPosition.  Every form works on the output
// window, made current first; boxes are drawn with drawBox relative to its
// client area and clipped to it.
#include "screen/saycmd.h"

#include "core/errcodes.h"
#include "core/errors.h"
#include "expr/format.h"
#include "expr/term.h"
#include "screen/getread.h"
#include "screen/output.h"
#include "screen/window.h"

namespace qb {

void atSay(double row, double col, const Term& value, const char* picture) {
    useOutputWindow();
    if (row < 0 || col < 0) raiseError(kErrBadPosition);
    if (!typeIn(value,
                TermType::Numeric | TermType::Date | TermType::Logical | TermType::Character))
        raiseError(kErrIncompatible);
    Window* w = currentWindow();
    setCursor(w, screenPosition(col), screenPosition(row));
    if (picture) writeText(pictureFormat(value, picture));
    else printValue(value);
}

void atBox(const AtBox& box) {
    useOutputWindow();
    Window* w = currentWindow();
    int row = screenPosition(box.row), col = screenPosition(box.col);
    int height, width;
    unsigned style = 0;
    if (box.hasTo) {
        height = screenPosition(box.row2) - row + 1;
        width = screenPosition(box.col2) - col + 1;
        if (!box.clear) style = (box.doubleFrame ? FrameDouble : FrameSingle) | kBoxFrameOnly;
    } else if (box.clear) {
        height = w->height - row;
        width = w->width - col;
    } else {
        height = 1;
        width = w->width - col;
    }
    drawBox(row, col, height, width, style);
}

void atScroll(double row, double col, double row2, double col2, double lines) {
    useOutputWindow();
    int r = screenPosition(row), c = screenPosition(col);
    scrollArea(r, c, screenPosition(row2) - r + 1, screenPosition(col2) - c + 1,
               screenPosition(lines));
}

void clearCommand() {
    useOutputWindow();
    Window* w = currentWindow();
    drawBox(0, 0, w->height, w->width, 0);
}

// --- the @ handler ---------------------------------------------------------------

namespace {

// @ ... GET: the variable, PICTURE and VALID slots.  After a SAY the GET
// starts one column after the SAY text.
void atGet(double row, double col, bool afterSay, ArgSlots& slots) {
    if (afterSay) {
        int x, y;
        windowCursor(currentWindow(), x, y);
        row = y;
        col = x + 1;
    }
    createGet(row, col, requiredSlot(slots, AtGetName),
              slotGiven(slots, AtGetPicture) ? slotString(slots, AtGetPicture) : nullptr,
              slotGiven(slots, AtValid) ? &requiredSlot(slots, AtValid) : nullptr);
}

}  // namespace

void atCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots) {
    double row = slotNumber(slots, AtRow), col = slotNumber(slots, AtColumn);
    if (option == AtSayGet) {
        if (slotGiven(slots, AtSayValue))
            atSay(row, col, slotValue(slots, AtSayValue), slotString(slots, AtSayPicture));
        if (slotGiven(slots, AtGetName)) atGet(row, col, slotGiven(slots, AtSayValue), slots);
        return;
    }
    if (slotGiven(slots, AtScrollLines)) {
        atScroll(row, col, slotNumber(slots, AtToRow), slotNumber(slots, AtToColumn),
                 slotNumber(slots, AtScrollLines));
        return;
    }
    AtBox box{};
    box.row = row;
    box.col = col;
    box.clear = (flags & kAtClear) != 0;
    box.hasTo = slotGiven(slots, AtToRow);
    if (box.hasTo) {
        box.row2 = slotNumber(slots, AtToRow);
        box.col2 = slotNumber(slots, AtToColumn);
    }
    box.doubleFrame = (flags & kAtDouble) != 0;
    atBox(box);
}

}  // namespace qb
