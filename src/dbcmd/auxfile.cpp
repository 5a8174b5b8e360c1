// auxfile: the ten auxiliary file slots and the FILE command (see
// auxfile.h).
//
// Invariants: a slot's stream is nullptr or an open stdio stream; `last`
// records the direction of its last transfer so that a switch between
// reading and writing always goes through a repositioning call.
#include "dbcmd/auxfile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "core/errcodes.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/xfree.h"
#include "expr/format.h"
#include "expr/mvars.h"
#include "expr/term.h"
#include "platform/fs.h"

namespace qb {

namespace {

constexpr int kLineMax = 255;

enum class Direction : std::uint8_t { None, Read, Write };

struct AuxFile {
    std::FILE* stream;
    Direction last;
    bool binary;
};

AuxFile g_files[kAuxFileCount] = {};

AuxFile& slotOf(int number) {
    // Numbers run from 1 to 10, the array from 0 to 9.
    if (number < 1 || number > kAuxFileCount) raiseError(kErrBadAuxNumber);
    return g_files[number - 1];
}

AuxFile& openSlot(int number) {
    AuxFile& f = slotOf(number);
    if (!f.stream) raiseError(kErrNotOpened);
    return f;
}

void turnTo(AuxFile& f, Direction d) {
    // C requires a repositioning call between reading and writing on an update stream; a seek by 0
    // satisfies it without moving. A fresh stream needs none.
    if (f.last != Direction::None && f.last != d) std::fseek(f.stream, 0, SEEK_CUR);
    f.last = d;
}

[[noreturn]] void raiseStreamError() {
    // EIO stands in when the library failed without setting errno. Callers clear errno before
    // their stdio call, so an older error isn't reported here.
    setOsError(osErrorFromErrno(errno ? errno : EIO));
    raiseOsError();
}

// The low 32 bits of the value truncated toward zero.
std::uint32_t lowBits(double value) {
    // Converting an infinity or NaN to an integer is undefined, so both become 0.
    if (!std::isfinite(value)) return 0;
    double t = std::trunc(value);
    // Beyond the 64-bit range the cast would be undefined too. The remainder modulo 2^32 keeps the
    // low 32 bits and fits easily.
    if (std::fabs(t) >= 9.0e18) t = std::fmod(t, 4294967296.0);
    // Going through a signed type keeps negatives in two's complement: -1.5 truncates to -1 and
    // gives 0xFFFFFFFF.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(t));
}

void writeBytes(AuxFile& f, const void* data, std::size_t n) {
    turnTo(f, Direction::Write);
    errno = 0;
    if (std::fwrite(data, 1, n, f.stream) != n) raiseStreamError();
}

// Reads up to n bytes; the count read.  End of file is not an error.
std::size_t readBytes(AuxFile& f, void* data, std::size_t n) {
    turnTo(f, Direction::Read);
    errno = 0;
    std::size_t got = std::fread(data, 1, n, f.stream);
    // A short count alone may just be the end of the file; only the stream's error flag makes it a
    // failure.
    if (got < n && std::ferror(f.stream)) raiseStreamError();
    return got;
}

// For READ and WRITE flags only: in OPEN the same bits 12 and 13 mean BINARY and NEW.
AuxSize sizeOf(std::uint16_t flags) {
    if (flags & kFileByte) return AuxSize::Byte;
    if (flags & kFileWord) return AuxSize::Word;
    if (flags & kFileLong) return AuxSize::Long;
    return AuxSize::None;
}

const char* requiredText(ArgSlots& slots, int k) {
    const char* text = slotString(slots, k);
    if (!text) raiseError(kErrSyntax);
    return text;
}

int fileNumber(ArgSlots& slots) {
    return slotGiven(slots, FileNumber) ? slotInteger(slots, FileNumber) : 1;
}

void storeText(const SymbolRef& target, const char* chars, int length) {
    Term value;
    setStringCounted(value, length, chars);
    storeVariable(target, value);
}

void readCommand(int number, std::uint16_t flags, ArgSlots& slots) {
    // Called for its check alone, so an unopened slot is reported before a bad argument.
    openSlot(number);
    Term* name = slotTerm(slots, FileArgument);
    if (!name || name->type != TermType::Symbol) raiseError(kErrSyntax);
    SymbolRef target = symbolRefOf(*name);
    AuxSize size = sizeOf(flags);
    // LINE overrides the sizes and LENGTH, and a size overrides LENGTH.
    if (!(flags & kFileLine) && size != AuxSize::None) {
        // Display widths with room for a sign: -32768 takes 6 places and -2147483648 takes 11.
        int width = size == AuxSize::Byte ? 4 : size == AuxSize::Word ? 6 : 11;
        Term value;
        setNumberExact(value, auxReadInteger(number, size), width, 0);
        storeVariable(target, value);
        return;
    }
    if (!(flags & kFileLine) && slotGiven(slots, FileLength)) {
        std::int32_t n = slotInteger(slots, FileLength);
        if (n > kMaxStringLength) raiseError(kErrStringTooLong);
        if (n < 0) n = 0;
        // The extra byte keeps the allocation nonzero when n is 0; auxReadBlock then reads nothing
        // and an empty text is stored.
        auto buffer = memAllocOwned<char>(static_cast<std::size_t>(n) + 1, TagTemp);
        auxReadBlock(number, buffer.get(), n);
        storeText(target, buffer.get(), n);
        return;
    }
    char line[kLineMax + 1];
    int length = auxReadLine(number, line);
    storeText(target, line, length);
}

}  // namespace

void auxOpen(int number, const char* name, bool create, bool binary) {
    AuxFile& f = slotOf(number);
    // The slot's old file is closed before the new name is even looked at, so a failing OPEN
    // leaves the slot empty.
    auxClose(number);
    char path[kPathBufferSize];
    // Guards the strcpy below, which has no bound of its own.
    if (std::strlen(name) >= sizeof path) raiseNameTooLong(name);
    std::strcpy(path, name);
    resolveWithSetPath(path, sizeof path);
    int fd = create ? fsCreate(path) : fsOpenExisting(path, true);
    if (fd < 0) raiseFileError(name);
    std::FILE* stream = fsStream(fd, create ? "w+b" : "r+b");
    if (!stream) {
        // errno is saved first because fsClose may change it.
        int err = errno;
        fsClose(fd);
        setOsError(osErrorFromErrno(err));
        raiseFileError(name);
    }
    f = AuxFile{stream, Direction::None, binary};
}

void auxClose(int number) {
    AuxFile& f = slotOf(number);
    if (!f.stream) return;
    std::FILE* stream = f.stream;
    // The slot is emptied before fclose, which ends the stream even when it fails. A raised error
    // thus can't leave a dead pointer to be closed again.
    f = AuxFile{};
    errno = 0;
    if (std::fclose(stream) != 0) raiseStreamError();
}

void auxWrite(int number, Term& value, AuxSize size) {
    AuxFile& f = openSlot(number);
    Term& v = resolveTerm(
        value, TermType::Character | TermType::Numeric | TermType::Date | TermType::Logical);
    // A size applies to numbers only; a character, date or logical value is written as display
    // text whatever size was given.
    if (v.type == TermType::Numeric && size != AuxSize::None) {
        std::uint32_t bits = lowBits(v.number);
        std::uint8_t bytes[4];
        putLe32(bytes, bits);
        // The enum's value is the byte count, and the low bytes come first: 300 as BYTE writes 2C,
        // as WORD 2C 01.
        writeBytes(f, bytes, static_cast<std::size_t>(size));
        return;
    }
    CountedText text = displayText(v, -1, -1);
    writeBytes(f, text.chars, static_cast<std::size_t>(text.length));
}

int auxReadLine(int number, char* buffer) {
    AuxFile& f = openSlot(number);
    turnTo(f, Direction::Read);
    buffer[0] = '\0';
    errno = 0;
    // Stops after 255 characters; the rest of a longer line is left for the next read.
    if (!std::fgets(buffer, kLineMax + 1, f.stream)) {
        if (std::ferror(f.stream)) raiseStreamError();
        return 0;
    }
    int n = static_cast<int>(std::strlen(buffer));
    if (n > 0 && static_cast<unsigned char>(buffer[n - 1]) < 32) {
        bool lineFeed = buffer[n - 1] == '\n';
        buffer[--n] = '\0';
        // "AB" followed by CR LF gives "AB" in text mode, but keeps the CR under BINARY.
        if (lineFeed && !f.binary && n > 0 && buffer[n - 1] == '\r') buffer[--n] = '\0';
    }
    return n;
}

std::int32_t auxReadInteger(int number, AuxSize size) {
    AuxFile& f = openSlot(number);
    // The zeros stand for bytes the file no longer has: a WORD with only 05 left reads as 5.
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    readBytes(f, bytes, static_cast<std::size_t>(size));
    switch (size) {
    case AuxSize::Byte: return bytes[0];
    // The cast extends the sign, so FF FF reads as -1, while a BYTE of FF stays 255.
    case AuxSize::Word: return static_cast<std::int16_t>(getLe16(bytes));
    default: return static_cast<std::int32_t>(getLe32(bytes));
    }
}

void auxReadBlock(int number, char* buffer, int n) {
    AuxFile& f = openSlot(number);
    if (n <= 0) return;
    std::size_t got = readBytes(f, buffer, static_cast<std::size_t>(n));
    // Fills exactly n bytes and adds no NUL, so the caller must go by the count.
    std::memset(buffer + got, ' ', static_cast<std::size_t>(n) - got);
}

bool auxFileOpen(int number) {
    return number >= 1 && number <= kAuxFileCount && g_files[number - 1].stream != nullptr;
}

bool auxFileAtEnd(int number) {
    if (!auxFileOpen(number)) return false;
    AuxFile& f = g_files[number - 1];
    // The probe is a real read, so the direction is recorded and a write after FEOF gets its
    // repositioning call.
    turnTo(f, Direction::Read);
    int c = std::getc(f.stream);
    if (c == EOF) return true;
    // Puts the probed byte back so the next read still gets it.
    std::ungetc(c, f.stream);
    return false;
}

void closeAuxFiles() {
    for (AuxFile& f : g_files) {
        // The result of fclose isn't examined and nothing is raised, so one failure can't keep the
        // other slots open.
        if (f.stream) std::fclose(f.stream);
        f = AuxFile{};
    }
}

void fileCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots) {
    switch (option) {
    case FileOpen:
        auxOpen(fileNumber(slots), requiredText(slots, FileArgument), flags & kFileNew,
                flags & kFileBinary);
        break;
    case FileWrite:
        auxWrite(fileNumber(slots), slotValue(slots, FileArgument), sizeOf(flags));
        break;
    case FileRead: readCommand(fileNumber(slots), flags, slots); break;
    case FileClose: auxClose(fileNumber(slots)); break;
    case FileDelete: {
        const char* name = requiredText(slots, FileArgument);
        if (!fsRemove(name)) raiseFileError(name);
        break;
    }
    case FileRename:
        // RENAME takes its new name from slot 1, which the other options use for the file number,
        // so fileNumber must not be called here.
        if (!fsRename(requiredText(slots, FileArgument), requiredText(slots, FileNewName)))
            raiseOsError();
        break;
    default: internalCheck(kErrNull, "auxfile", __LINE__);
    }
}

}  // namespace qb
