// auxfile: the FILE command -- ten numbered auxiliary files for byte- and
// line-level access to ordinary files, independent of tables.
//
// Each slot (1..10) holds a buffered stdio stream or nothing.  A stream
// remembers whether it was last read or written, and a switch of direction
// repositions it first, as update streams require.  Without BINARY a file
// is in text mode: READ LINE then also drops the carriage return of a CR LF
// line end.
//
// Behaviours chosen where the command's description leaves them open:
//   - READ at end of file stores an empty text (LINE), 0 (BYTE, WORD, LONG)
//     or blanks for the characters LENGTH could not read; a WORD or LONG cut
//     short by the end takes zero bytes for the missing high part.  It raises
//     nothing; FEOF() tells the end.
//   - READ without LINE, BYTE, WORD, LONG or LENGTH reads a line (as LINE).
//   - WRITE of a number without BYTE, WORD or LONG writes its display text,
//     like every other value.  When several size words are given, the
//     smallest wins (BYTE before WORD before LONG).
//   - LENGTH above 32767 raises 0x401C ("String too long"); 0 or less
//     stores an empty text.
//   - FEOF is true when the slot's stream has no further byte to read (the
//     end is seen before a read runs into it), false for an empty slot.
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

struct Term;

constexpr int kAuxFileCount = 10;

// --- FILE (grammar 37) and its names --------------------------------------------
// Sub-grammar 0x82: the data sizes of READ and WRITE.
inline constexpr char kFileSizesGrammar[] = R"([ "BYTE " +12 ] [ "WORD " +13 ] [ "LONG " +14 ])";
inline constexpr char kFileGrammar[] =
    R"("FILE " [ "#" 6:1 ] { "OPEN " [ "NEW " +13 ] [ "BINARY " +12 ] 2:0 #1 !)"
    R"( | "WRITE " <82> 7:0 #2 ! | "READ " [ "LINE " +15 ] <82> 8:0 [ "LENGTH " 6:2 ] #3 !)"
    R"( | "CLOSE " #4 ! | "DELETE " 7:0 #5 ! | "RENAME " 7:0 "TO " 7:1 #6 ! })";
enum FileOption : std::uint16_t {
    FileOpen = 1,
    FileWrite = 2,
    FileRead = 3,
    FileClose = 4,
    FileDelete = 5,
    FileRename = 6,
};
enum FileSlot : int {
    FileArgument = 0,  // OPEN/DELETE/RENAME name, WRITE value, READ variable
    FileNumber = 1,    // #number (default 1)
    FileNewName = 1,   // RENAME ... TO name
    FileLength = 2,    // READ ... LENGTH n
};
constexpr std::uint16_t kFileBinary = flagBit(12);  // OPEN
constexpr std::uint16_t kFileNew = flagBit(13);     // OPEN
constexpr std::uint16_t kFileByte = flagBit(12);    // READ, WRITE sizes
constexpr std::uint16_t kFileWord = flagBit(13);
constexpr std::uint16_t kFileLong = flagBit(14);
constexpr std::uint16_t kFileLine = flagBit(15);  // READ LINE

void fileCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// The operations behind the command, by file number (0x7001 outside 1..10).
void auxOpen(int number, const char* name, bool create, bool binary);
void auxClose(int number);
enum class AuxSize : std::uint8_t { None = 0, Byte = 1, Word = 2, Long = 4 };
void auxWrite(int number, Term& value, AuxSize size);
// READ LINE: at most 255 characters into `buffer` (256 bytes); the length.
int auxReadLine(int number, char* buffer);
// READ BYTE / WORD / LONG: the signed value (BYTE 0..255).
std::int32_t auxReadInteger(int number, AuxSize size);
// READ LENGTH n: n bytes into `buffer`, blanks after the end of the file.
void auxReadBlock(int number, char* buffer, int n);

// FEOF(n): the slot holds a stream that is at its end.
bool auxFileAtEnd(int number);
bool auxFileOpen(int number);
// CLOSE ALL, shutdown and panic recovery: every slot closed.
void closeAuxFiles();

}  // namespace qb
