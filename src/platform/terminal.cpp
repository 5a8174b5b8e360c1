// terminal: the interactive back end -- shows the cell array on a terminal
// and owns the terminal's modes.
//
// Set-up: raw input (no echo, no signals from keys, no flow control, CR kept
// as CR), alternate screen, automatic margins off, cursor hidden while
// drawing.  Capabilities come from terminfo; a terminal unknown to terminfo
// gets xterm-style strings.  Output is UTF-8: every cell byte, control
// characters included, is shown through the code page 437 table.
//
// Colours: PC colour n maps to ANSI colour kAnsi[n & 7], +8 when bright.
// With 16 or more colours the intensity bit gives the bright foreground and
// the blink bit a bright background (the PC's "no blink" palette); with 8
// colours intensity becomes bold and blink is ignored; without colours a
// non-black background shows reversed and intensity as bold.
//
// Invariants: `shown` is what the terminal displays for every cell unless
// `repaint` is set; every byte goes out through one write per draw; the
// restore string is built at open so a signal handler can send it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/cp437.h"
#include "platform/internal.h"

// term.h defines a macro for every capability name: include it last and
// keep such names (lines, columns, bell, ...) out of this file.
#include <term.h>

namespace qb::detail {

namespace {

constexpr int kCells = kScreenRows * kScreenCols;
const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum CursorLook { CursorHidden, CursorUnderline, CursorBlock };

struct Caps {
    const char* smcup = "\033[?1049h";
    const char* rmcup = "\033[?1049l";
    const char* cup = "\033[%i%p1%d;%p2%dH";
    const char* civis = "\033[?25l";
    const char* cnorm = "\033[?25h";
    const char* sgr0 = "\033[m";
    const char* bold = "\033[1m";
    const char* rev = "\033[7m";
    const char* clear = "\033[H\033[2J";
    const char* setaf = "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    const char* setab = "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    const char* rmam = "\033[?7l";
    const char* smam = "\033[?7h";
    const char* ss = "\033[%p1%d q";
    const char* se = "\033[2 q";
    int colours = 16;
};

struct TermState {
    bool active = false;
    termios saved{};
    termios raw{};
    Caps caps;
    int termRows = kScreenRows, termCols = kScreenCols;
    Cell shown[kCells];
    bool repaint = true;
    int atRow = -1, atCol = -1;    // terminal cursor, -1 = unknown
    int attr = -1;                 // current SGR attribute, -1 = unknown
    CursorLook look = CursorHidden;
    int lookRow = -1, lookCol = -1;
    std::string out;
    std::vector<std::string> keyBytes;
    std::vector<KeyString> keys;
    char restore[256];
    std::size_t restoreLen = 0;
};

TermState& term() {
    static TermState t;
    return t;
}

// Appends a capability string without its padding marks "$<...>".
void emit(const char* s) {
    if (!s) return;
    std::string& out = term().out;
    while (*s) {
        if (s[0] == '$' && s[1] == '<') {
            const char* end = std::strchr(s, '>');
            if (end) { s = end + 1; continue; }
        }
        out += *s++;
    }
}

const char* capString(const char* name, const char* fallback) {
    char* s = tigetstr(name);
    if (s == reinterpret_cast<char*>(-1)) return fallback;
    return s;   // nullptr when the terminal lacks it
}

void loadCaps() {
    int err = 0;
    if (setupterm(nullptr, 1, &err) != 0) return;   // unknown: keep xterm strings
    Caps& c = term().caps;
    Caps d;
    c.smcup = capString("smcup", nullptr);
    c.rmcup = capString("rmcup", nullptr);
    c.cup = capString("cup", d.cup);
    c.civis = capString("civis", nullptr);
    c.cnorm = capString("cnorm", nullptr);
    c.sgr0 = capString("sgr0", d.sgr0);
    c.bold = capString("bold", nullptr);
    c.rev = capString("rev", nullptr);
    c.clear = capString("clear", d.clear);
    c.setaf = capString("setaf", nullptr);
    c.setab = capString("setab", nullptr);
    c.rmam = capString("rmam", nullptr);
    c.smam = capString("smam", nullptr);
    c.ss = capString("Ss", nullptr);
    c.se = capString("Se", nullptr);
    int n = tigetnum("colors");
    c.colours = n > 0 ? n : 0;
    if (!c.setaf || !c.setab) c.colours = 0;
}

// Terminfo key strings, each taken as the xterm string of the same key.
void loadKeyStrings() {
    static const struct { const char* cap; const char* canonical; } kKeys[] = {
        {"kcuu1", "\033[A"}, {"kcud1", "\033[B"}, {"kcuf1", "\033[C"}, {"kcub1", "\033[D"},
        {"khome", "\033[H"}, {"kend", "\033[F"}, {"kpp", "\033[5~"}, {"knp", "\033[6~"},
        {"kich1", "\033[2~"}, {"kdch1", "\033[3~"}, {"kcbt", "\033[Z"},
        {"kf1", "\033OP"}, {"kf2", "\033OQ"}, {"kf3", "\033OR"}, {"kf4", "\033OS"},
        {"kf5", "\033[15~"}, {"kf6", "\033[17~"}, {"kf7", "\033[18~"}, {"kf8", "\033[19~"},
        {"kf9", "\033[20~"}, {"kf10", "\033[21~"}, {"kf11", "\033[23~"}, {"kf12", "\033[24~"},
    };
    TermState& t = term();
    t.keyBytes.clear();
    t.keys.clear();
    if (!cur_term) return;
    for (const auto& k : kKeys) {
        const char* s = capString(k.cap, nullptr);
        if (!s || s[0] != '\033' || std::strlen(s) < 2) continue;
        const auto* canon = reinterpret_cast<const unsigned char*>(k.canonical);
        DecodedKey d = decodeKey(canon, std::strlen(k.canonical), true);
        if (d.key.code == kKeyNone) continue;
        t.keyBytes.emplace_back(s);
        t.keys.push_back({nullptr, d.key.code, d.key.hotWord});
    }
    for (std::size_t i = 0; i < t.keys.size(); ++i) t.keys[i].bytes = t.keyBytes[i].c_str();
}

void writeAll(const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(1, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void flushOut() {
    TermState& t = term();
    writeAll(t.out.data(), t.out.size());
    t.out.clear();
}

void readSize() {
    TermState& t = term();
    winsize ws;
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        t.termRows = ws.ws_row;
        t.termCols = ws.ws_col;
    }
}

void buildRestore() {
    TermState& t = term();
    const Caps& c = t.caps;
    t.out.clear();
    emit(c.sgr0);
    emit(c.se);
    emit(c.cnorm);
    emit(c.smam);
    emit(c.rmcup);
    t.restoreLen = std::min(t.out.size(), sizeof t.restore);
    std::memcpy(t.restore, t.out.data(), t.restoreLen);
    t.out.clear();
}

void moveTo(int row, int col) {
    TermState& t = term();
    if (t.atRow == row && t.atCol == col) return;
    emit(tiparm(t.caps.cup, row, col));
    t.atRow = row;
    t.atCol = col;
}

void setAttr(std::uint8_t a) {
    TermState& t = term();
    if (t.attr == a) return;
    t.attr = a;
    const Caps& c = t.caps;
    int fg = a & 15, bg = (a >> 4) & 7;
    bool blink = (a & 0x80) != 0;
    emit(c.sgr0);
    if (c.colours >= 16) {
        emit(tiparm(c.setaf, kAnsi[fg & 7] + (fg & 8)));
        emit(tiparm(c.setab, kAnsi[bg] + (blink ? 8 : 0)));
    } else if (c.colours >= 8) {
        if (fg & 8) emit(c.bold);
        emit(tiparm(c.setaf, kAnsi[fg & 7]));
        emit(tiparm(c.setab, kAnsi[bg]));
    } else {
        if (fg & 8) emit(c.bold);
        if (bg != 0) emit(c.rev);
    }
}

void putGlyph(std::uint8_t ch) {
    char utf8[4];
    int n = utf8Encode(cp437ToUnicode(ch), utf8);
    term().out.append(utf8, static_cast<std::size_t>(n));
}

void drawCells(const Cell* cells) {
    TermState& t = term();
    int rows = std::min(kScreenRows, t.termRows);
    int cols = std::min(kScreenCols, t.termCols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const Cell& cell = cells[r * kScreenCols + c];
            Cell& old = t.shown[r * kScreenCols + c];
            if (!t.repaint && old.ch == cell.ch && old.attr == cell.attr) continue;
            if (t.look != CursorHidden) {      // no cursor flicker while drawing
                emit(t.caps.civis);
                t.look = CursorHidden;
            }
            moveTo(r, c);
            setAttr(cell.attr);
            putGlyph(cell.ch);
            old = cell;
            t.atCol = c + 1 < t.termCols ? c + 1 : -1;
            if (t.atCol < 0) t.atRow = -1;
        }
    }
    t.repaint = false;
}

void drawCursor(int row, int col, int start, int end) {
    TermState& t = term();
    bool onScreen = row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols &&
                    row < t.termRows && col < t.termCols;
    bool off = (start & 0x20) != 0 || start > end;
    CursorLook want = !onScreen || off ? CursorHidden
                      : end - start + 1 >= 4 ? CursorBlock : CursorUnderline;
    if (want == CursorHidden) {
        if (t.look != CursorHidden) emit(t.caps.civis);
        t.look = CursorHidden;
        return;
    }
    moveTo(row, col);
    if (want != t.look) {
        if (t.caps.ss) emit(tiparm(t.caps.ss, want == CursorBlock ? 2 : 4));
        emit(t.caps.cnorm);
        t.look = want;
    }
}

}  // namespace

bool terminalOpen() {
    TermState& t = term();
    if (t.active) return true;
    if (tcgetattr(0, &t.saved) != 0) return false;
    loadCaps();
    loadKeyStrings();
    t.raw = t.saved;
    t.raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.raw.c_oflag &= ~OPOST;
    t.raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.raw.c_cflag &= ~(CSIZE | PARENB);
    t.raw.c_cflag |= CS8;
    t.raw.c_cc[VMIN] = 1;
    t.raw.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSAFLUSH, &t.raw) != 0) return false;
    buildRestore();
    readSize();
    t.active = true;
    emit(t.caps.smcup);
    emit(t.caps.rmam);
    emit(t.caps.civis);
    t.look = CursorHidden;
    terminalInvalidate();
    flushOut();
    return true;
}

void terminalClose() {
    TermState& t = term();
    if (!t.active) return;
    t.active = false;
    t.out.clear();
    writeAll(t.restore, t.restoreLen);
    tcsetattr(0, TCSAFLUSH, &t.saved);
}

bool terminalActive() { return term().active; }

void terminalInvalidate() {
    TermState& t = term();
    if (!t.active) return;
    tcsetattr(0, TCSANOW, &t.raw);    // after SIGCONT the shell may have reset it
    readSize();
    emit(t.caps.sgr0);
    emit(t.caps.clear);
    emit(t.caps.civis);           // another writer (the resident host) may have shown it
    t.look = CursorHidden;
    t.attr = -1;
    t.atRow = t.atCol = -1;
    t.repaint = true;
}

void terminalDraw(const Cell* cells, int row, int col, int start, int end) {
    TermState& t = term();
    if (!t.active) return;
    drawCells(cells);
    drawCursor(row, col, start, end);
    flushOut();
}

void terminalBell() {
    if (term().active) writeAll("\a", 1);
}

const KeyString* terminalKeyStrings(int& count) {
    TermState& t = term();
    count = static_cast<int>(t.keys.size());
    return t.keys.empty() ? nullptr : t.keys.data();
}

void terminalRestoreFromSignal() {
    TermState& t = term();
    if (!t.active) return;
    t.active = false;
    ssize_t ignored = write(1, t.restore, t.restoreLen);
    (void)ignored;
    tcsetattr(0, TCSANOW, &t.saved);
}

}  // namespace qb::detail
