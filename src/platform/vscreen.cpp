// vscreen: the screen every back end shows -- 25 x 80 (character, attribute)
// cells in row-major order, the hardware cursor's position and shape, BIOS
// style rectangle scrolling and the --screen / --attrs dumps.
//
// Invariants: the cell array always holds kScreenRows * kScreenCols cells and
// starts as blanks in attribute 07h; the cursor position is kept as given
// (a back end hides a cursor that lies off the screen).
#include <cstdio>
#include <cstring>

#include "platform/internal.h"

namespace qb {

namespace {

constexpr int kCells = kScreenRows * kScreenCols;

struct VideoState {
    Cell cells[kCells];
    int row = 0, col = 0;
    int shapeStart = 6, shapeEnd = 7;
    VideoState() { clear(); }
    void clear() {
        for (Cell& c : cells) c = {' ', 0x07};
        row = col = 0;
        shapeStart = 6;
        shapeEnd = 7;
    }
};

VideoState& video() {
    static VideoState v;
    return v;
}

void blankRow(Cell* row, int width, std::uint8_t attr) {
    for (int i = 0; i < width; ++i) row[i] = {' ', attr};
}

}  // namespace

Cell* videoMemory() { return video().cells; }
int videoMode() { return 3; }

void screenSetCursor(int row, int col) {
    video().row = row;
    video().col = col;
}

void screenGetCursor(int& row, int& col) {
    row = video().row;
    col = video().col;
}

void screenSetCursorShape(int start, int end) {
    video().shapeStart = start;
    video().shapeEnd = end;
}

void screenGetCursorShape(int& start, int& end) {
    start = video().shapeStart;
    end = video().shapeEnd;
}

void screenScroll(int lines, std::uint8_t attr, int left, int top, int width, int height) {
    // Clip the rectangle to the screen.
    if (left < 0) {
        width += left;
        left = 0;
    }
    if (top < 0) {
        height += top;
        top = 0;
    }
    if (left + width > kScreenCols) width = kScreenCols - left;
    if (top + height > kScreenRows) height = kScreenRows - top;
    if (width <= 0 || height <= 0) return;

    Cell* cells = video().cells;
    auto row = [&](int r) { return cells + (top + r) * kScreenCols + left; };
    int n = lines < 0 ? -lines : lines;
    if (n == 0 || n >= height) {
        for (int r = 0; r < height; ++r) blankRow(row(r), width, attr);
        return;
    }
    std::size_t bytes = static_cast<std::size_t>(width) * sizeof(Cell);
    if (lines > 0) {
        for (int r = 0; r + n < height; ++r) std::memmove(row(r), row(r + n), bytes);
        for (int r = height - n; r < height; ++r) blankRow(row(r), width, attr);
    } else {
        for (int r = height - 1; r - n >= 0; --r) std::memmove(row(r), row(r - n), bytes);
        for (int r = 0; r < n; ++r) blankRow(row(r), width, attr);
    }
}

void screenFlush() {
    if (!detail::terminalActive()) return;
    if (detail::takeResizeFlag()) detail::terminalInvalidate();
    const VideoState& v = video();
    detail::terminalDraw(v.cells, v.row, v.col, v.shapeStart, v.shapeEnd);
}

void platformResetScreen() {
    video().clear();
    detail::terminalInvalidate();
}

namespace detail {

// Writes the two dump formats; returns false when a file cannot be written.
bool writeScreenDump(const char* path) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const Cell* cells = video().cells;
    char line[kScreenCols + 1];
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c)
            line[c] = static_cast<char>(cells[r * kScreenCols + c].ch);
        line[kScreenCols] = '\n';
        std::fwrite(line, 1, sizeof line, f);
    }
    return std::fclose(f) == 0;
}

bool writeAttrsDump(const char* path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const Cell* cells = video().cells;
    char line[2 * kScreenCols + 1];
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            std::uint8_t a = cells[r * kScreenCols + c].attr;
            line[2 * c] = kHex[a >> 4];
            line[2 * c + 1] = kHex[a & 15];
        }
        line[2 * kScreenCols] = '\n';
        std::fwrite(line, 1, sizeof line, f);
    }
    return std::fclose(f) == 0;
}

}  // namespace detail
}  // namespace qb
