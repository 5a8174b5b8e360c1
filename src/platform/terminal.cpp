// terminal: the interactive back end -- shows the cell array on a terminal
// and owns the terminal's modes.
//
// Set-up: raw input (no echo, no signals from keys, no flow control, CR kept
// as CR), alternate screen, automatic margins off, cursor hidden while
// drawing.  Capabilities come from terminfo; a terminal unknown to terminfo
// gets xterm-style strings.  A terminal that cannot address the cursor
// (TERM unset, empty or "dumb", or no "cup") is refused: the run goes
// headless.  In a UTF-8 locale every cell byte, control characters
// included, is shown through the code page 437 table; otherwise frames and
// blocks are drawn with the terminal's line-drawing set (acsc) and other
// characters outside ASCII as "?".
//
// A terminal smaller than the 25 x 80 screen shows a viewport of it that
// always holds the cursor's row and column (it moves only when the cursor
// leaves it); a larger one shows the screen at its top left.
//
// Colours: PC colour n maps to ANSI colour kAnsi[n & 7], +8 when bright.
// With 16 or more colours the intensity bit gives the bright foreground and
// the blink bit a bright background (the PC's "no blink" palette); with 8
// colours intensity becomes bold and blink is ignored; without colours a
// non-black background shows reversed and intensity as bold.
//
// The cursor: its visibility and its shape are sent only when they change;
// at exit the terminal's own default shape is asked back.
//
// The transcript: while the terminal is open, the teletype text of the
// output primitives (what a headless run writes to stdout) is kept, its
// last kTranscriptLines lines at most; after the terminal is restored at
// the end it is printed to the normal screen, so it stays in the
// scrollback above the shell prompt.  A terminal without an alternate
// screen is cleared first.
//
// Invariants: `shown` is what the terminal displays for every cell of the
// viewport unless `repaint` is set; every byte goes out through one write
// per draw; the restore and re-enter strings are built at open so signal
// handlers can send them.
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <strings.h>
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
constexpr std::size_t kTranscriptLines = 3000;
constexpr std::size_t kTranscriptBytes = 1u << 20;

enum CursorShape { ShapeUnknown, ShapeUnderline, ShapeBlock };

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
    const char* smacs = "\033(0";
    const char* rmacs = "\033(B";
    const char* acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    int colours = 16;
};

struct TermState {
    bool active = false;
    termios saved{};
    termios raw{};
    Caps caps;
    bool utf8 = true;
    char acs[128] = {};  // vt100 line-drawing letter -> terminal byte
    int termRows = kScreenRows, termCols = kScreenCols;
    int viewRow = 0, viewCol = 0;  // screen cell shown at the terminal's 0,0
    Cell shown[kCells];
    bool repaint = true;
    int atRow = -1, atCol = -1;  // terminal cursor, -1 = unknown
    int attr = -1;               // current SGR attribute, -1 = unknown
    int visible = -1;            // cursor shown: 1, hidden: 0, unknown: -1
    CursorShape shape = ShapeUnknown;
    std::string out;
    std::vector<std::string> keyBytes;
    std::vector<KeyString> keys;
    char restore[256];
    std::size_t restoreLen = 0;
    char enter[128];
    std::size_t enterLen = 0;
    std::string transcript;
    std::size_t transcriptLines = 0;
    bool quiet = false;  // headless on a terminal: echo turned off
    termios quietSaved{};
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
            if (end) {
                s = end + 1;
                continue;
            }
        }
        out += *s++;
    }
}

const char* capString(const char* name, const char* fallback) {
    char* s = tigetstr(name);
    if (s == reinterpret_cast<char*>(-1)) return fallback;
    return s;  // nullptr when the terminal lacks it
}

// The locale's character set, read without changing the process locale
// (character classes of the interpreter stay the C ones).
bool localeIsUtf8() {
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (loc) {
        const char* set = nl_langinfo_l(CODESET, loc);
        bool utf8 = set && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "UTF8") == 0);
        freelocale(loc);
        return utf8;
    }
    // A locale that is not installed: judge by its name.
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        name = std::getenv(var);
        if (name && *name) break;
    }
    return name && (strcasestr(name, "UTF-8") || strcasestr(name, "UTF8"));
}

// False when the terminal cannot address the cursor.
bool loadCaps() {
    const char* name = std::getenv("TERM");
    if (!name || !*name || std::strcmp(name, "dumb") == 0) return false;
    int err = 0;
    if (setupterm(nullptr, 1, &err) != 0) return true;  // unknown: keep xterm strings
    Caps& c = term().caps;
    Caps d;
    c.smcup = capString("smcup", nullptr);
    c.rmcup = capString("rmcup", nullptr);
    c.cup = capString("cup", nullptr);
    if (!c.cup) return false;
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
    c.smacs = capString("smacs", nullptr);
    c.rmacs = capString("rmacs", nullptr);
    c.acsc = capString("acsc", nullptr);
    int n = tigetnum("colors");
    c.colours = n > 0 ? n : 0;
    if (!c.setaf || !c.setab) c.colours = 0;
    return true;
}

void loadAcs() {
    TermState& t = term();
    std::memset(t.acs, 0, sizeof t.acs);
    const char* a = t.caps.acsc;
    if (!a || !t.caps.smacs || !t.caps.rmacs) return;
    for (; a[0] && a[1]; a += 2) {
        auto letter = static_cast<unsigned char>(a[0]);
        if (letter < 128) t.acs[letter] = a[1];
    }
}

// Terminfo key strings, each taken as the xterm string of the same key.
void loadKeyStrings() {
    static const struct {
        const char* cap;
        const char* canonical;
    } kKeys[] = {
        {"kcuu1", "\033[A"},  {"kcud1", "\033[B"},  {"kcuf1", "\033[C"},  {"kcub1", "\033[D"},
        {"khome", "\033[H"},  {"kend", "\033[F"},   {"kpp", "\033[5~"},   {"knp", "\033[6~"},
        {"kich1", "\033[2~"}, {"kdch1", "\033[3~"}, {"kcbt", "\033[Z"},   {"kf1", "\033OP"},
        {"kf2", "\033OQ"},    {"kf3", "\033OR"},    {"kf4", "\033OS"},    {"kf5", "\033[15~"},
        {"kf6", "\033[17~"},  {"kf7", "\033[18~"},  {"kf8", "\033[19~"},  {"kf9", "\033[20~"},
        {"kf10", "\033[21~"}, {"kf11", "\033[23~"}, {"kf12", "\033[24~"},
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

// Copies what emit() collected into a fixed buffer a signal handler can send.
std::size_t takeOut(char* buffer, std::size_t size) {
    TermState& t = term();
    std::size_t n = std::min(t.out.size(), size);
    std::memcpy(buffer, t.out.data(), n);
    t.out.clear();
    return n;
}

void buildRestore() {
    TermState& t = term();
    const Caps& c = t.caps;
    t.out.clear();
    emit(c.sgr0);
    if (c.rmacs && !t.utf8) emit(c.rmacs);
    if (c.ss) emit(tiparm(c.ss, 0));  // the terminal's own cursor shape
    emit(c.cnorm);
    emit(c.smam);
    if (c.rmcup) {
        emit(c.rmcup);
    } else {  // no alternate screen: leave it clean
        emit(c.clear);
    }
    t.restoreLen = takeOut(t.restore, sizeof t.restore);
    emit(c.smcup);
    emit(c.rmam);
    emit(c.civis);
    t.enterLen = takeOut(t.enter, sizeof t.enter);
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

// The vt100 line-drawing letter for the frames and blocks of code page 437
// (double lines become single ones), 0 for any other byte.
char lineDrawingLetter(std::uint8_t ch) {
    static const char kBox[] =  // 0xB0 .. 0xDF
        "aaaxuuukkuxkjjjkmvwtqntt"
        "mlvwtqnvvwwmmllnnjl0";
    if (ch >= 0xB0 && ch <= 0xDB) return kBox[ch - 0xB0];
    return 0;
}

// A byte outside ASCII shown on a terminal without UTF-8.
void putNarrowGlyph(std::uint8_t ch) {
    TermState& t = term();
    char letter = lineDrawingLetter(ch);
    if (letter && t.acs[static_cast<unsigned char>(letter)]) {
        emit(t.caps.smacs);
        t.out += t.acs[static_cast<unsigned char>(letter)];
        emit(t.caps.rmacs);
        return;
    }
    if (letter) {
        t.out += letter == 'q'                    ? '-'
                 : letter == 'x'                  ? '|'
                 : letter == 'a' || letter == '0' ? '#'
                                                  : '+';
        return;
    }
    t.out += '?';
}

// Appends the glyph of a byte as text: ASCII as it is, any other byte as
// its code page 437 glyph in UTF-8, or "?" (a blank for byte 0).
void appendGlyph(std::string& out, std::uint8_t ch, bool utf8) {
    if (ch >= 0x20 && ch < 0x7F) {
        out += static_cast<char>(ch);
    } else if (utf8) {
        char buf[4];
        int n = utf8Encode(cp437ToUnicode(ch), buf);
        out.append(buf, static_cast<std::size_t>(n));
    } else {
        out += ch == 0 ? ' ' : '?';
    }
}

void putGlyph(std::uint8_t ch) {
    TermState& t = term();
    if (!t.utf8 && ch >= 0x80) putNarrowGlyph(ch);
    else appendGlyph(t.out, ch, t.utf8);
}

// Moves the viewport so that it holds the cursor; true when it moved.
bool followCursor(int row, int col) {
    TermState& t = term();
    int oldRow = t.viewRow, oldCol = t.viewCol;
    auto follow = [](int& view, int at, int shown, int size) {
        if (shown >= size) {
            view = 0;
            return;
        }
        if (at >= 0 && at < size) {
            if (at < view) view = at;
            else if (at >= view + shown) view = at - shown + 1;
        }
        view = std::clamp(view, 0, size - shown);
    };
    follow(t.viewRow, row, t.termRows, kScreenRows);
    follow(t.viewCol, col, t.termCols, kScreenCols);
    return t.viewRow != oldRow || t.viewCol != oldCol;
}

void hideCursor() {
    TermState& t = term();
    if (t.visible != 0) emit(t.caps.civis);
    t.visible = 0;
}

void drawCells(const Cell* cells) {
    TermState& t = term();
    int rows = std::min(kScreenRows, t.termRows);
    int cols = std::min(kScreenCols, t.termCols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int at = (r + t.viewRow) * kScreenCols + c + t.viewCol;
            const Cell& cell = cells[at];
            Cell& old = t.shown[at];
            if (!t.repaint && old.ch == cell.ch && old.attr == cell.attr) continue;
            hideCursor();  // no cursor flicker while drawing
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
    int r = row - t.viewRow, c = col - t.viewCol;
    bool onScreen = row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols && r >= 0 &&
                    r < t.termRows && c >= 0 && c < t.termCols;
    bool off = (start & 0x20) != 0 || start > end;
    if (!onScreen || off) {
        hideCursor();
        return;
    }
    CursorShape want = end - start + 1 >= 4 ? ShapeBlock : ShapeUnderline;
    moveTo(r, c);
    if (want != t.shape && t.caps.ss) emit(tiparm(t.caps.ss, want == ShapeBlock ? 2 : 4));
    t.shape = want;
    if (t.visible != 1) emit(t.caps.cnorm);
    t.visible = 1;
}

// Drops the oldest lines beyond the limits.
void trimTranscript() {
    TermState& t = term();
    if (t.transcriptLines <= kTranscriptLines + kTranscriptLines / 4 &&
        t.transcript.size() <= 2 * kTranscriptBytes)
        return;
    std::size_t cut = 0;
    std::size_t drop =
        t.transcriptLines > kTranscriptLines ? t.transcriptLines - kTranscriptLines : 0;
    for (std::size_t i = 0; i < drop; ++i) cut = t.transcript.find('\n', cut) + 1;
    if (t.transcript.size() - cut > kTranscriptBytes) {
        std::size_t at = t.transcript.find('\n', t.transcript.size() - kTranscriptBytes);
        cut = at == std::string::npos ? t.transcript.size() - kTranscriptBytes : at + 1;
    }
    for (std::size_t i = 0; i < cut; ++i)
        if (t.transcript[i] == '\n') --t.transcriptLines;
    t.transcript.erase(0, cut);
}

// Prints the transcript to the normal screen, ended by a newline.
void printTranscript() {
    TermState& t = term();
    if (t.transcript.empty()) return;
    std::string text;
    text.reserve(t.transcript.size() + t.transcript.size() / 4);
    for (char ch : t.transcript) {
        auto b = static_cast<std::uint8_t>(ch);
        if (b == '\n' || b == '\r' || b == '\b' || b == '\t') text += ch;
        else appendGlyph(text, b, t.utf8);
    }
    if (text.back() != '\n') text += '\n';
    writeAll(text.data(), text.size());
    t.transcript.clear();
    t.transcriptLines = 0;
}

}  // namespace

bool terminalOpen() {
    TermState& t = term();
    if (t.active) return true;
    if (tcgetattr(0, &t.saved) != 0) return false;
    if (!loadCaps()) return false;
    t.utf8 = localeIsUtf8();
    loadAcs();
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
    writeAll(t.enter, t.enterLen);
    t.visible = 0;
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
    printTranscript();
}

bool terminalActive() { return term().active; }

void terminalInvalidate() {
    TermState& t = term();
    if (!t.active) return;
    tcsetattr(0, TCSANOW, &t.raw);  // after SIGCONT the shell may have reset it
    readSize();
    emit(t.caps.sgr0);
    emit(t.caps.clear);
    emit(t.caps.civis);  // another writer (the resident host) may have shown it
    t.attr = -1;
    t.atRow = t.atCol = -1;
    t.visible = -1;
    t.shape = ShapeUnknown;
    t.repaint = true;
}

void terminalDraw(const Cell* cells, int row, int col, int start, int end) {
    TermState& t = term();
    if (!t.active) return;
    if (followCursor(row, col)) {
        emit(t.caps.clear);
        t.atRow = t.atCol = -1;
        t.repaint = true;
    }
    drawCells(cells);
    drawCursor(row, col, start, end);
    flushOut();
}

void terminalBell() {
    if (term().active) writeAll("\a", 1);
}

void terminalRecord(const char* text, std::size_t n) {
    TermState& t = term();
    if (!t.active) return;
    t.transcript.append(text, n);
    t.transcriptLines += static_cast<std::size_t>(std::count(text, text + n, '\n'));
    trimTranscript();
}

const KeyString* terminalKeyStrings(int& count) {
    TermState& t = term();
    count = static_cast<int>(t.keys.size());
    return t.keys.empty() ? nullptr : t.keys.data();
}

void terminalRestoreFromSignal() {
    TermState& t = term();
    if (t.quiet) {
        t.quiet = false;
        tcsetattr(0, TCSANOW, &t.quietSaved);
    }
    if (!t.active) return;
    t.active = false;
    ssize_t ignored = write(1, t.restore, t.restoreLen);
    (void)ignored;
    tcsetattr(0, TCSANOW, &t.saved);
}

void terminalSuspendFromSignal() {
    TermState& t = term();
    if (!t.active) return;
    ssize_t ignored = write(1, t.restore, t.restoreLen);
    (void)ignored;
    tcsetattr(0, TCSANOW, &t.saved);
}

void terminalResumeFromSignal() {
    TermState& t = term();
    if (!t.active) return;
    tcsetattr(0, TCSANOW, &t.raw);
    ssize_t ignored = write(1, t.enter, t.enterLen);
    (void)ignored;
}

void terminalQuietEcho() {
    TermState& t = term();
    // Only when the transcript goes to the terminal too: it then shows the keys.
    if (t.quiet || !isatty(0) || !isatty(1) || tcgetattr(0, &t.quietSaved) != 0) return;
    termios q = t.quietSaved;
    q.c_lflag &= ~(ECHO | ECHONL | ICANON);
    q.c_cc[VMIN] = 1;
    q.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSANOW, &q) == 0) t.quiet = true;
}

void terminalRestoreEcho() {
    TermState& t = term();
    if (!t.quiet) return;
    t.quiet = false;
    tcsetattr(0, TCSANOW, &t.quietSaved);
}

}  // namespace qb::detail
