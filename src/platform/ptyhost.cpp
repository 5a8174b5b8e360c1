// ptyhost: the pseudo-terminal host (see ptyhost.h).
//
// Drawing: the host keeps a copy of what it last drew for every cell of the
// real terminal and, after the program's output has been fed to libvterm,
// writes only the cells that differ, with xterm SGR sequences (16, 256 and
// direct colours), then places the cursor as the program left it.  Coming
// back from a pop-up the copy is thrown away and the whole screen redrawn
// from libvterm, so the program's screen is restored exactly, whatever the
// interpreter drew.
//
// Keys: bytes from the terminal are decoded with the interpreter's key
// decoder only to find hot keys and the extended keys of escape sequences.
// An extended key is typed again through libvterm's keyboard, which encodes
// it as the program asked (cursor-key mode); every other byte goes to the
// program as it came.  Pasted keys: characters as bytes (code page 437 above
// 127 sent as UTF-8), extended keys through libvterm.
//
// The child: its own session with the pseudo-terminal as controlling
// terminal, descriptors above 2 closed, signal handling reset, TERM set to
// xterm-256color (what libvterm understands).  Its end is seen with
// waitpid; the exit status is the program's, or 128 + the signal number.
#include "platform/ptyhost.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>
#include <vterm.h>

#include "platform/cp437.h"
#include "platform/instance.h"
#include "platform/internal.h"

namespace qb {

namespace {

// Longest time an incomplete escape sequence may sit in `pending` before it is taken as it stands,
// so a lone Esc key still gets through. It also caps the poll timeout while such bytes wait.
constexpr int kEscWaitMs = 25;
// Longest sleep in the wait loop when nothing else is due. The child can exit while some other
// process still holds the slave open, in which case the master reports no end and only the
// periodic waitpid notices.
constexpr int kChildCheckMs = 200;

// What the host last drew in one cell of the real terminal.
struct Drawn {
    // Compared over its whole length by memcmp, so entries after the last character must be zero
    // for equal cells to compare equal.
    std::uint32_t chars[VTERM_MAX_CHARS_PER_CELL];
    int width;
    unsigned attrs;  // bold, underline, italic, blink, reverse, strike
    // Packed by packColour: the kind of colour in the top byte, its value below, so one integer
    // comparison covers every form of colour.
    std::uint32_t fg, bg;
    bool operator==(const Drawn& o) const {
        return std::memcmp(chars, o.chars, sizeof chars) == 0 && width == o.width &&
               attrs == o.attrs && fg == o.fg && bg == o.bg;
    }
};

// All state of the one hosted program. The libvterm callbacks, the key code and the drawing code
// share it through host(), so there can be only one host at a time.
struct Host {
    bool active = false;
    // -1 while there is no pseudo-terminal; toProgram then drops what it is given.
    int master = -1;
    pid_t child = -1;
    // Set once waitpid has reaped the child. From then on `status` is final and `child` must no
    // longer be waited for or signalled.
    bool ended = false;
    int status = 0;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    int rows = kScreenRows, cols = kScreenCols;
    bool cursorVisible = true;
    std::vector<Drawn> drawn;  // rows * cols; empty: redraw everything
    bool dirty = true;
    std::string pending;      // terminal bytes not yet handled
    long long escSince = -1;  // when an unfinished sequence began (ms)
    // Collects a whole frame of escape sequences, which draw() sends in one go and then empties.
    std::string out;
};

Host& host() {
    static Host h;
    return h;
}

// Monotonic time, so setting the system clock cannot stretch or cut short the escape wait or the
// delay between pasted keys.
long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void writeAllFd(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            // The master is non-blocking, so a full pseudo-terminal gives EAGAIN. Polling for
            // room, 100 ms at a time, keeps the retry from spinning.
            if (errno == EAGAIN) {
                pollfd pf{fd, POLLOUT, 0};
                poll(&pf, 1, 100);
                continue;
            }
            // Any other error ends the write quietly; callers are not told that the rest was
            // dropped.
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void toProgram(const char* p, std::size_t n) {
    if (host().master >= 0) writeAllFd(host().master, p, n);
}

// libvterm hands over here both the encoded keys and its replies to the program's queries, such as
// a cursor position report, so this can run in the middle of vterm_input_write.
extern "C" void vtOutput(const char* s, std::size_t len, void*) { toProgram(s, len); }

// The rectangle is ignored: draw() compares every cell anyway, so the callbacks need only record
// that something may have changed.
extern "C" int vtDamage(VTermRect, void*) {
    host().dirty = true;
    return 1;
}
extern "C" int vtMoveRect(VTermRect, VTermRect, void*) {
    // Returning 1 tells libvterm that the move has been dealt with, so it reports no damage for
    // it; without the flag here a scroll could go undrawn.
    host().dirty = true;
    return 1;
}
extern "C" int vtMoveCursor(VTermPos, VTermPos, int, void*) {
    host().dirty = true;
    return 1;
}
extern "C" int vtTermProp(VTermProp prop, VTermValue* val, void*) {
    if (prop == VTERM_PROP_CURSORVISIBLE) host().cursorVisible = val->boolean != 0;
    host().dirty = true;
    return 1;
}
extern "C" int vtBell(void*) {
    detail::terminalBell();
    return 1;
}

// libvterm keeps the pointer to this table instead of copying it, so it must outlive every
// terminal. The null entries leave resize and scrollback events unhandled.
const VTermScreenCallbacks kCallbacks = {vtDamage, vtMoveRect, vtMoveCursor, vtTermProp,
                                         vtBell,   nullptr,    nullptr,      nullptr};

void realSize(int& rows, int& cols) {
    winsize ws;
    // 80 x 25 stands unless descriptor 1 is a terminal that reports a size with neither side zero.
    rows = kScreenRows;
    cols = kScreenCols;
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
}

// --- colours ----------------------------------------------------------------------------

std::uint32_t packColour(const VTermColor& c) {
    // The default tests come first because libvterm marks a default colour with a flag on top of
    // an ordinary indexed or RGB value; tested later, it would be packed as that value. Examples:
    // index 9 gives 0x03000009, RGB 255,128,0 gives 0x04FF8000.
    if (VTERM_COLOR_IS_DEFAULT_FG(&c)) return 0x01000000u;
    if (VTERM_COLOR_IS_DEFAULT_BG(&c)) return 0x02000000u;
    if (VTERM_COLOR_IS_INDEXED(&c)) return 0x03000000u | c.indexed.idx;
    return 0x04000000u | (static_cast<std::uint32_t>(c.rgb.red) << 16) |
           (static_cast<std::uint32_t>(c.rgb.green) << 8) | c.rgb.blue;
}

// Appends one parameter group with a leading semicolon, to follow the "0" that emitCell has
// already written. Index 9 as foreground gives ";91" (90 + 9 - 8), index 4 as background ";44",
// index 200 as foreground ";38;5;200".
void sgrColour(std::string& s, std::uint32_t packed, bool background) {
    std::uint32_t kind = packed >> 24;
    char buf[32];
    if (kind == 3) {
        unsigned i = packed & 0xFF;
        if (i < 8) std::snprintf(buf, sizeof buf, ";%u", (background ? 40 : 30) + i);
        else if (i < 16) std::snprintf(buf, sizeof buf, ";%u", (background ? 100 : 90) + i - 8);
        else std::snprintf(buf, sizeof buf, ";%u;5;%u", background ? 48 : 38, i);
    } else if (kind == 4) {
        std::snprintf(buf, sizeof buf, ";%u;2;%u;%u;%u", background ? 48 : 38,
                      (packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF);
    } else {
        // Nothing to add: the reset at the start of each cell's sequence has already selected the
        // default colours.
        return;  // the terminal's default
    }
    s += buf;
}

// ANSI colour n (0..7) as a PC colour number.
const int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The nearest of the 16 PC colours; -1 for a default colour.
int pcColour(VTermColor c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) {
        int i = c.indexed.idx;
        // ANSI and PC numbering swap the red and blue bits; the brightness bit 8 is the same in
        // both. ANSI 9, bright red, becomes 4 + 8 = 12.
        return kAnsiToPc[i & 7] + (i & 8);
    }
    // Works on the by-value parameter, which the call overwrites, so the caller's cell keeps its
    // colour. Palette entries from 16 up become RGB here and are matched like direct colours.
    vterm_screen_convert_color_to_rgb(host().screen, &c);
    // The 16 xterm colours, in ANSI order.
    static const int kRgb[16][3] = {
        {0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
        {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
        {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
        {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
    };
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        long dr = c.rgb.red - kRgb[i][0], dg = c.rgb.green - kRgb[i][1],
             db = c.rgb.blue - kRgb[i][2];
        // Squared distance is enough for ranking. RGB 250,10,10 is 225 from entry 9 and 2225 from
        // entry 1, so entry 9 wins and PC colour 12 is returned. On a tie the lower entry stays.
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return kAnsiToPc[best & 7] + (best & 8);
}

// --- drawing ------------------------------------------------------------------------------

Drawn cellAt(int row, int col) {
    Host& h = host();
    VTermScreenCell c;
    // libvterm stops copying characters at the terminating zero, so the rest of the array must be
    // cleared here or Drawn's memcmp would see differences that are not there.
    std::memset(&c, 0, sizeof c);
    vterm_screen_get_cell(h.screen, VTermPos{row, col}, &c);
    Drawn d{};
    std::memcpy(d.chars, c.chars, sizeof d.chars);
    d.width = c.width;
    // The bit order must match the kSgr table in emitCell. Every underline style folds into the
    // single underline bit.
    d.attrs = (c.attrs.bold ? 1u : 0u) | (c.attrs.underline ? 2u : 0u) |
              (c.attrs.italic ? 4u : 0u) | (c.attrs.blink ? 8u : 0u) |
              (c.attrs.reverse ? 16u : 0u) | (c.attrs.strike ? 32u : 0u);
    d.fg = packColour(c.fg);
    d.bg = packColour(c.bg);
    return d;
}

void emitCell(const Drawn& d) {
    std::string& s = host().out;
    // Each cell starts from a full reset and names all its attributes and colours, so it can be
    // written on its own, whatever was drawn before it.
    s += "\033[0";
    static const char* const kSgr[6] = {";1", ";4", ";3", ";5", ";7", ";9"};
    for (int i = 0; i < 6; ++i)
        if (d.attrs & (1u << i)) s += kSgr[i];
    sgrColour(s, d.fg, false);
    sgrColour(s, d.bg, true);
    s += 'm';
    // Zero is an empty cell, and 0xFFFFFFFF is libvterm's mark for the second column of a wide
    // character. Both become a blank that still carries the cell's colours.
    if (d.chars[0] == 0 || d.chars[0] == 0xFFFFFFFFu) {
        s += ' ';
        return;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && d.chars[i]; ++i) {
        std::uint32_t cp = d.chars[i];
        char u[4];
        int n;
        if (cp < 0x80) {
            // A control character would act on the real terminal instead of filling a cell, so it
            // is drawn as a blank.
            u[0] = static_cast<char>(cp < 0x20 ? ' ' : cp);
            n = 1;
        } else if (cp < 0x800) {
            // Two-byte UTF-8: U+00E9 gives C3 A9.
            u[0] = static_cast<char>(0xC0 | (cp >> 6));
            u[1] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            n = utf8Encode(cp, u);
        } else {
            // Four-byte UTF-8: U+1F600 gives F0 9F 98 80.
            u[0] = static_cast<char>(0xF0 | (cp >> 18));
            u[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            u[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            u[3] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 4;
        }
        s.append(u, static_cast<std::size_t>(n));
    }
}

void moveTo(int row, int col) {
    char buf[32];
    // Rows and columns count from 0 in libvterm but from 1 in the cursor sequence.
    std::snprintf(buf, sizeof buf, "\033[%d;%dH", row + 1, col + 1);
    host().out += buf;
}

// Writes the cells that changed (all of them after a repaint request).
void draw() {
    Host& h = host();
    if (!h.dirty || !h.vt) return;
    h.dirty = false;
    std::size_t cells = static_cast<std::size_t>(h.rows) * static_cast<std::size_t>(h.cols);
    // repaintAll empties `drawn`, so the size no longer fits and every cell counts as changed. The
    // real screen is cleared too, since nothing is known about what it shows.
    bool all = h.drawn.size() != cells;
    if (all) {
        h.drawn.assign(cells, Drawn{});
        h.out += "\033[0m\033[H\033[2J";
    }
    // Hidden while cells are written, so the cursor is not seen jumping about; shown again below
    // only if the program has it visible.
    h.out += "\033[?25l";
    for (int r = 0; r < h.rows; ++r) {
        // Column where the real cursor stands after the last cell written, or -1 when that is not
        // known. A run of changed cells then needs a single cursor move, and each row starts with
        // a fresh one instead of relying on line wrap.
        int atCol = -1;
        for (int c = 0; c < h.cols; ++c) {
            Drawn d = cellAt(r, c);
            Drawn& old = h.drawn[static_cast<std::size_t>(r * h.cols + c)];
            if (!all && old == d) {
                atCol = -1;
                continue;
            }
            old = d;
            if (d.width == 0 && c > 0) continue;  // right half of a wide character
            if (atCol != c) moveTo(r, c);
            emitCell(d);
            atCol = c + (d.width > 1 ? d.width : 1);
            // The terminal fills both columns when it prints a wide character. The second is
            // recorded as drawn and skipped: a wide character in column 10 leaves atCol at 12, and
            // the loop goes on at 12 without a move.
            if (d.width > 1 && c + 1 < h.cols) {
                h.drawn[static_cast<std::size_t>(r * h.cols + c + 1)] = cellAt(r, c + 1);
                ++c;
            }
        }
    }
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(h.vt), &pos);
    // Leaves the terminal with plain attributes, so later output does not inherit those of the
    // last cell.
    h.out += "\033[0m";
    moveTo(pos.row, pos.col);
    if (h.cursorVisible) h.out += "\033[?25h";
    // Goes past stdio, which is why ptyHostStart flushes stdout before the host takes over.
    writeAllFd(1, h.out.data(), h.out.size());
    h.out.clear();
}

void repaintAll() {
    host().drawn.clear();
    host().dirty = true;
}

void resize() {
    Host& h = host();
    int rows, cols;
    realSize(rows, cols);
    if (rows != h.rows || cols != h.cols) {
        h.rows = rows;
        h.cols = cols;
        vterm_set_size(h.vt, rows, cols);
        winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
        // Setting the size on the master makes the kernel send SIGWINCH to the program's
        // foreground process group, so full-screen programs lay themselves out again.
        ioctl(h.master, TIOCSWINSZ, &ws);
    }
    // Also done when the size is unchanged: at the start of a wait the terminal may still show the
    // interpreter's screen.
    repaintAll();
}

// --- the program's output and end ---------------------------------------------------------------

// Reads what the program wrote; false at the end of the pseudo-terminal.
bool pumpOutput() {
    Host& h = host();
    char buf[4096];
    for (;;) {
        ssize_t n = read(h.master, buf, sizeof buf);
        if (n > 0) {
            // Runs the screen callbacks, which set `dirty`, and may send replies to the program
            // through vtOutput.
            vterm_input_write(h.vt, buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN means drained for now, with the slave still open. This depends on O_NONBLOCK on
        // the master; a blocking read would stall the whole wait loop here.
        if (n < 0 && errno == EAGAIN) return true;
        return false;  // EIO: every slave descriptor is closed
    }
}

bool childEnded(bool block) {
    Host& h = host();
    // A child can be reaped only once, so later calls answer from the stored result.
    if (h.ended) return true;
    int st = 0;
    pid_t r = waitpid(h.child, &st, block ? 0 : WNOHANG);
    if (r != h.child) return false;
    h.ended = true;
    // Exit code 3 gives 3; death by SIGHUP (1) gives 129.
    h.status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 1;
    // Fetches what the program wrote just before it ended, so that its last lines are in libvterm
    // before the final draw.
    pumpOutput();
    return true;
}

// --- keys ---------------------------------------------------------------------------------

struct ExtKey {
    // In some rows a scan code already includes its modifier: 75 is Left and 115 is Ctrl+Left.
    // retypeSequence, which gets modifiers separately, therefore uses only the rows whose `mod` is
    // 0.
    int scan;
    VTermKey key;
    int mod;
};
constexpr VTermKey fnKey(int n) { return static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + n); }
// Extended keys by scan code (the key code less 128).
const ExtKey kExtKeys[] = {
    {71, VTERM_KEY_HOME, 0},
    {72, VTERM_KEY_UP, 0},
    {73, VTERM_KEY_PAGEUP, 0},
    {75, VTERM_KEY_LEFT, 0},
    {77, VTERM_KEY_RIGHT, 0},
    {79, VTERM_KEY_END, 0},
    {80, VTERM_KEY_DOWN, 0},
    {81, VTERM_KEY_PAGEDOWN, 0},
    {82, VTERM_KEY_INS, 0},
    {83, VTERM_KEY_DEL, 0},
    {15, VTERM_KEY_TAB, VTERM_MOD_SHIFT},
    {115, VTERM_KEY_LEFT, VTERM_MOD_CTRL},
    {116, VTERM_KEY_RIGHT, VTERM_MOD_CTRL},
    {117, VTERM_KEY_END, VTERM_MOD_CTRL},
    {118, VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL},
    {119, VTERM_KEY_HOME, VTERM_MOD_CTRL},
    {132, VTERM_KEY_PAGEUP, VTERM_MOD_CTRL},
    {133, fnKey(11), 0},
    {134, fnKey(12), 0},
    {135, fnKey(11), VTERM_MOD_SHIFT},
    {136, fnKey(12), VTERM_MOD_SHIFT},
    {137, fnKey(11), VTERM_MOD_CTRL},
    {138, fnKey(12), VTERM_MOD_CTRL},
    {139, fnKey(11), VTERM_MOD_ALT},
    {140, fnKey(12), VTERM_MOD_ALT},
};
// Alt with a letter or digit: scan codes of the PC keyboard rows.
const char kAltRow1[] = "qwertyuiop";      // 16..25
const char kAltRow2[] = "asdfghjkl";       // 30..38
const char kAltRow3[] = "zxcvbnm";         // 44..50
// The position in each string is the offset from the row's first scan code, so the order of the
// characters matters.
const char kAltDigits[] = "1234567890-=";  // 120..131

// Types extended key `key` (128 + scan) through libvterm; false when it has
// no terminal form.
bool typeExtended(VTerm* vt, int key) {
    int scan = key - 128;
    auto mod = [](int m) { return static_cast<VTermModifier>(m); };
    // F1 to F10 are 59 to 68, so subtracting 58 gives the number of the function key.
    if (scan >= 59 && scan <= 68) {
        vterm_keyboard_key(vt, static_cast<VTermKey>(VTERM_KEY_FUNCTION(scan - 58)),
                           VTERM_MOD_NONE);
        return true;
    }
    static const int kFnMods[3] = {VTERM_MOD_SHIFT, VTERM_MOD_CTRL, VTERM_MOD_ALT};
    for (int g = 0; g < 3; ++g) {
        // Three blocks of ten codes: Shift from 84, Ctrl from 94, Alt from 104. Scan 97 falls in
        // the Ctrl block, and 97 - 94 + 1 makes it Ctrl+F4.
        int first = 84 + 10 * g;
        if (scan >= first && scan < first + 10) {
            vterm_keyboard_key(vt, static_cast<VTermKey>(VTERM_KEY_FUNCTION(scan - first + 1)),
                               mod(kFnMods[g]));
            return true;
        }
    }
    for (const ExtKey& e : kExtKeys) {
        if (e.scan == scan) {
            vterm_keyboard_key(vt, e.key, mod(e.mod));
            return true;
        }
    }
    struct Row {
        int first;
        const char* keys;
    };
    static const Row kRows[4] = {{16, kAltRow1}, {30, kAltRow2}, {44, kAltRow3}, {120, kAltDigits}};
    for (const Row& r : kRows) {
        int n = static_cast<int>(std::strlen(r.keys));
        // Scan 31 lies in the row starting at 30, at offset 1, so it types Alt+s.
        if (scan >= r.first && scan < r.first + n) {
            vterm_keyboard_unichar(vt, static_cast<unsigned char>(r.keys[scan - r.first]),
                                   VTERM_MOD_ALT);
            return true;
        }
    }
    return false;
}

// A decoded terminal sequence typed again through libvterm, from its
// hot-key word (physical key and modifiers).
bool retypeSequence(VTerm* vt, std::uint16_t hotWord) {
    // The low byte holds the physical key and the next four bits the modifiers, with two bits for
    // Shift. 0x0448 is scan 72 with bit 4 set: Ctrl+Up.
    int scan = hotWord & 0x7F;
    unsigned nibble = (hotWord >> 8) & 0x0F;
    int m = ((nibble & 3) ? VTERM_MOD_SHIFT : 0) | ((nibble & 4) ? VTERM_MOD_CTRL : 0) |
            ((nibble & 8) ? VTERM_MOD_ALT : 0);
    VTermKey key = VTERM_KEY_NONE;
    if (scan >= 59 && scan <= 68) key = static_cast<VTermKey>(VTERM_KEY_FUNCTION(scan - 58));
    else if (scan == 0x57) key = static_cast<VTermKey>(VTERM_KEY_FUNCTION(11));
    else if (scan == 0x58) key = static_cast<VTermKey>(VTERM_KEY_FUNCTION(12));
    else {
        for (const ExtKey& e : kExtKeys)
            if (e.scan == scan && e.mod == 0) key = e.key;
        // The table has Tab only with Shift built in, so plain Tab is set by hand; a Shift in the
        // word still arrives through `m`.
        if (scan == 15) key = VTERM_KEY_TAB;
    }
    // Nothing has been sent at this point, so the caller can still pass on the original bytes.
    if (key == VTERM_KEY_NONE) return false;
    vterm_keyboard_key(vt, key, static_cast<VTermModifier>(m));
    return true;
}

// A pasted key: a character (code page 437 above 127 goes as UTF-8), or
// kPasteExtended with 128 + scan code.
void typePasteKey(int key) {
    if (key & kPasteExtended) {
        // The mask removes the kPasteExtended flag: 0x100C8 becomes 200, which is 128 + 72, the Up
        // key. A key without a terminal form is dropped and the paste goes on.
        typeExtended(host().vt, key & 0xFFFF);
        return;
    }
    if (key < 128) {
        char c = static_cast<char>(key);
        toProgram(&c, 1);
        return;
    }
    char u[4];
    int n = utf8Encode(cp437ToUnicode(static_cast<std::uint8_t>(key)), u);
    toProgram(u, static_cast<std::size_t>(n));
}

DecodeOptions keyOptions() {
    DecodeOptions o;
    o.utf8 = true;
    o.escAlt = true;
    o.extra = detail::terminalKeyStrings(o.extraCount);
    return o;
}

// Handles the terminal bytes at hand: passes them on, or stops at a hot
// key (its index; -1 otherwise).  `flush`: an unfinished sequence is taken
// as it stands.
int handleKeys(const HostWait& w, bool pasting, bool flush) {
    Host& h = host();
    const DecodeOptions opts = keyOptions();
    while (!h.pending.empty()) {
        // Fetched anew on each pass, because erasing from `pending` shifts the bytes that remain.
        const auto* bytes = reinterpret_cast<const unsigned char*>(h.pending.data());
        DecodedKey d = decodeKey(bytes, h.pending.size(), flush, opts);
        if (d.used == 0) {
            // The clock starts at the first failed attempt only; restarting it on every pass would
            // keep pushing the flush back.
            if (h.escSince < 0) h.escSince = nowMs();
            return -1;
        }
        h.escSince = -1;
        std::size_t used = static_cast<std::size_t>(d.used);
        // A null matcher, as in ptyHostRelay, turns hot keys off, and so does a paste. The key
        // then goes on to the program like any other.
        if (!pasting && w.match && d.key.hotWord != 0) {
            int index = w.match(d.key.hotWord);
            if (index >= 0) {
                // Only the hot key is removed. Bytes typed after it stay in `pending` for the next
                // wait.
                h.pending.erase(0, used);
                return index;
            }
        }
        // Only CSI and SS3 sequences are typed again, since the program may have chosen a
        // different encoding: Up arriving as ESC [ A leaves as ESC O A in application cursor mode.
        // Alt+letter, which is Esc and a character, keeps its bytes.
        bool sequence = bytes[0] == 0x1B && used > 1 && (bytes[1] == '[' || bytes[1] == 'O');
        if (!(sequence && d.key.code >= 128 && retypeSequence(h.vt, d.key.hotWord)))
            toProgram(h.pending.data(), used);
        h.pending.erase(0, used);
    }
    return -1;
}

bool readTerminal() {
    char buf[512];
    ssize_t n = read(0, buf, sizeof buf);
    if (n > 0) {
        host().pending.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    return false;
}

// --- the wait without a host --------------------------------------------------------------

HostEvent waitWithoutHost(const HostWait& w) {
    if (w.nextPasteKey) {
        // Runs the paste source to its end without typing anything, so that the caller finds its
        // text used up just as with a host.
        while (w.nextPasteKey() != 0) {
        }
        if (w.returnAfterPaste) return {HostEventKind::PasteDone, 0, 0};
    }
    for (;;) {
        KeyEvent k = platformPeekKey();
        if (k.code != kKeyNone) {
            k = platformReadKey();
            if (k.code == kKeyEndOfInput) return {HostEventKind::InputEnded, 0, 0};
            int index = (w.match && k.hotWord) ? w.match(k.hotWord) : -1;
            if (index >= 0) return {HostEventKind::HotKey, index, 0};
            continue;  // a key for the program underneath; there is none
        }
        if (platformInputExhausted()) return {HostEventKind::InputEnded, 0, 0};
        if (terminationPending()) {
            platformCheckTermination();
            return {HostEventKind::InputEnded, 0, 0};
        }
        // What the interpreter drew must reach the terminal before the loop goes to sleep.
        screenFlush();
        std::fflush(stdout);
        pollfd p[2] = {{0, POLLIN, 0}, {instanceWakeFd(), POLLIN, 0}};
        // The limit of 100 ms brings the loop round to check for the end of input and for
        // termination even if neither descriptor becomes ready. The second entry is left out when
        // there is no wake descriptor.
        int r = poll(p, p[1].fd >= 0 ? 2 : 1, 100);
        if (r > 0 && p[1].fd >= 0 && (p[1].revents & POLLIN)) return {HostEventKind::Service, 0, 0};
    }
}

}  // namespace

// --- the interface ----------------------------------------------------------------------------

bool ptyHostStart(const char* program, const char* greeting) {
    Host& h = host();
    // A host already running is kept, and the arguments of this call are ignored.
    if (h.active) return true;
    if (isHeadless()) return false;
    realSize(h.rows, h.cols);
    winsize ws{static_cast<unsigned short>(h.rows), static_cast<unsigned short>(h.cols), 0, 0};
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return false;
    std::string shell;
    const char* envShell = std::getenv("SHELL");
    shell = program && *program ? program : (envShell && *envShell ? envShell : "/bin/sh");
    // draw() writes straight to descriptor 1, so text still in the stdio buffer would come out
    // later, in the middle of the program's screen.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) {
        close(master);
        close(slave);
        return false;
    }
    if (pid == 0) {
        // TIOCSCTTY works only for a session leader without a controlling terminal, so the new
        // session has to come first.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        // Closes the child's copies of the master and the slave too; a copy of the master left
        // open would stop the program from seeing a hang-up.
        closefrom(3);
        // exec resets caught signals by itself but keeps ignored ones ignored and leaves the
        // blocked mask in place, so both are undone here.
        for (int sig :
             {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGWINCH, SIGCONT, SIGTSTP,
              SIGTTIN, SIGTTOU, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGXFSZ})
            signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        setenv("TERM", "xterm-256color", 1);
        if (program && *program) execl("/bin/sh", "sh", "-c", program, static_cast<char*>(nullptr));
        else execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent; 127 is the shell's code for a command that cannot be found.
        _exit(127);
    }
    // As long as the parent held the slave open, reading the master would not report the end of
    // the program.
    close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // Programs started by the interpreter must not inherit the master, since a copy in one of them
    // would keep the pseudo-terminal alive after ptyHostStop closes it.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    h.master = master;
    h.child = pid;
    h.ended = false;
    h.vt = vterm_new(h.rows, h.cols);
    vterm_set_utf8(h.vt, 1);
    vterm_output_set_callback(h.vt, vtOutput, nullptr);
    h.screen = vterm_obtain_screen(h.vt);
    vterm_screen_set_callbacks(h.screen, &kCallbacks, nullptr);
    // Without this, libvterm has no second screen for full-screen programs to switch to, and the
    // shell's screen would not come back when they leave.
    vterm_screen_enable_altscreen(h.screen, 1);
    vterm_screen_reset(h.screen, 1);
    if (greeting) {
        std::string g;
        for (const char* p = greeting; *p; ++p) {
            // The greeting goes directly into libvterm, past the terminal driver that would turn a
            // newline into CR LF. Without the added CR each line would start where the last one
            // ended.
            if (*p == '\n') g += '\r';
            g += *p;
        }
        vterm_input_write(h.vt, g.data(), g.size());
    }
    h.active = true;
    repaintAll();
    return true;
}

bool ptyHostActive() { return host().active; }

HostEvent ptyHostWait(const HostWait& w) {
    Host& h = host();
    if (!h.active) return waitWithoutHost(w);
    resize();  // the size may have changed while the interpreter was up
    bool pasting = w.nextPasteKey != nullptr;
    long long nextPaste = nowMs();
    for (;;) {
        platformCheckTermination();
        if (detail::takeResizeFlag()) resize();
        // The end shows in one of two ways: the master reports it, or waitpid does. In the first
        // case the child may not be reapable yet, so the blocking call waits for its status; in
        // the second it returns at once.
        if (!pumpOutput() || childEnded(false)) {
            childEnded(true);
            draw();
            return {HostEventKind::Ended, 0, h.status};
        }
        long long now = nowMs();
        if (pasting && now >= nextPaste) {
            int key = w.nextPasteKey();
            if (key == 0) {
                pasting = false;
                if (w.returnAfterPaste) {
                    pumpOutput();
                    draw();
                    return {HostEventKind::PasteDone, 0, 0};
                }
            } else {
                // One key per pass: the `continue` below goes back to pumpOutput, so the program's
                // echo is read between keys and does not pile up in the pseudo-terminal.
                typePasteKey(key);
                nextPaste = now + (w.pasteDelayMs > 0 ? w.pasteDelayMs : 0);
            }
            continue;
        }
        // Runs on every pass, even without new bytes, because keys may be left from an earlier
        // wait or an unfinished sequence may have run out of time.
        int index = handleKeys(w, pasting, h.escSince >= 0 && now - h.escSince >= kEscWaitMs);
        if (index >= 0) {
            draw();
            return {HostEventKind::HotKey, index, 0};
        }
        draw();
        int timeout = kChildCheckMs;
        // While pasting, sleep just until the next key is due: with a 30 ms delay of which 10 have
        // passed, 20 ms.
        if (pasting) timeout = static_cast<int>(nextPaste > now ? nextPaste - now : 0);
        if (h.escSince >= 0) timeout = std::min(timeout, kEscWaitMs);
        int wake = instanceWakeFd();
        pollfd p[3] = {{0, POLLIN, 0}, {h.master, POLLIN, 0}, {wake, POLLIN, 0}};
        int r = poll(p, wake >= 0 ? 3 : 2, timeout);
        // Timeouts and signals such as SIGWINCH end up here; the top of the loop then looks at
        // termination, the size, the child and the program's output.
        if (r <= 0) continue;
        if (p[0].revents & POLLIN) readTerminal();
        if (wake >= 0 && (p[2].revents & POLLIN) && !pasting) {
            pumpOutput();
            draw();
            return {HostEventKind::Service, 0, 0};
        }
    }
}

void ptyHostCapture() {
    Host& h = host();
    if (!h.active) return;
    // Takes in what the program has written since the last wait, so the captured screen is up to
    // date.
    pumpOutput();
    Cell* cells = videoMemory();
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            Cell& out = cells[r * kScreenCols + c];
            // The real terminal may be smaller than 80 x 25; cells outside it become grey-on-black
            // blanks.
            if (r >= h.rows || c >= h.cols) {
                out = {' ', 0x07};
                continue;
            }
            VTermScreenCell v;
            std::memset(&v, 0, sizeof v);
            vterm_screen_get_cell(h.screen, VTermPos{r, c}, &v);
            int ch =
                v.chars[0] == 0 || v.chars[0] == 0xFFFFFFFFu ? ' ' : unicodeToCp437(v.chars[0]);
            if (ch < 0) ch = '?';
            int fg = pcColour(v.fg), bg = pcColour(v.bg);
            // Defaults become 7 on 0 before the swap for reverse, so reversed default text gives
            // attribute 0x70. Bold comes after the swap and brightens the colour the text really
            // has: bold ANSI yellow 3 is PC 6, then 14, attribute 0x0E.
            if (fg < 0) fg = 7;
            if (bg < 0) bg = 0;
            if (v.attrs.reverse) std::swap(fg, bg);
            if (v.attrs.bold && fg < 8) fg += 8;
            // A bright background shows through the blink bit, as the
            // terminal back end draws it.
            unsigned attr = static_cast<unsigned>(fg) | (static_cast<unsigned>(bg & 7) << 4) |
                            ((bg & 8) ? 0x80u : 0u);
            out = {static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(attr)};
        }
    }
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(h.vt), &pos);
    screenSetCursor(pos.row, pos.col);
    repaintAll();
    detail::terminalInvalidate();
}

void ptyHostFlushInput() {
    Host& h = host();
    h.pending.clear();
    // Must be cleared along with the bytes. A leftover time would keep the poll waking every 25 ms
    // and make the next unfinished sequence time out too early.
    h.escSince = -1;
    // Seen from the master, bytes on their way to the program are output, hence TCOFLUSH.
    if (h.master >= 0) tcflush(h.master, TCOFLUSH);
}

int ptyHostRelay() {
    Host& h = host();
    if (!h.active) return 0;
    HostWait w{nullptr, nullptr, 0, false};
    for (;;) {
        HostEvent e = ptyHostWait(w);
        if (e.kind == HostEventKind::Ended) return e.status;
    }
}

void ptyHostStop() {
    Host& h = host();
    if (!h.active) return;
    h.active = false;
    if (h.master >= 0) close(h.master);
    h.master = -1;
    if (h.vt) vterm_free(h.vt);
    h.vt = nullptr;
    h.screen = nullptr;
    // Once the child has been reaped its number may belong to another process, so only a child not
    // yet reaped is signalled.
    if (!h.ended && h.child > 0) kill(h.child, SIGHUP);
}

const char* extendedKeySequence(int key) {
    // The returned pointer refers to this buffer, so the text lasts only until the next call.
    static std::string seq;
    seq.clear();
    // A throw-away terminal, so neither the host nor the modes its program has set affect the
    // result. Key 200 (128 + 72, Up) gives ESC [ A.
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(
        vt, [](const char* s, std::size_t len, void*) { seq.append(s, len); }, nullptr);
    vterm_state_reset(vterm_obtain_state(vt), 1);  // the keyboard encodes through the state
    typeExtended(vt, key);
    vterm_free(vt);
    return seq.c_str();
}

}  // namespace qb
