# Keys: the headless key decoder, Esc and Alt, key definitions, hot-key and
# key listings, KEYBOARD, CLEAR TYPEAHEAD and Esc interrupting a program.

=== headless key sequences read as INKEY codes
# Arrows; Home, End, Ins, Del, PgUp, PgDn in both forms; F1-F4 (SS3), F5-F10
# (CSI n ~); Ctrl-Right/Left, Ctrl-Home/End/PgUp/PgDn; Ctrl-letters; Alt-F1;
# Alt-x written as CSI u and as xterm's 27;3;code ~.
--- file p.prg
SET ESCAPE OFF
s = ""
n = 0
DO WHILE n < 34
k = INKEY()
IF k <> 0
s = s + LTRIM(STR(k)) + " "
n = n + 1
ENDIF
ENDDO
? s
--- stdin
\e[A\e[B\e[C\e[D\e[H\e[F\e[1~\e[4~\e[2~\e[3~\e[5~\e[6~\eOP\eOQ\eOR\eOS\e[15~\e[17~\e[21~\e[1;5C\e[1;5D\e[1;5H\e[1;5F\e[5;5~\e[6;5~\x01\x13\x7f\t\e[1;3P\e[120;3u\e[27;3;120~\e[1;2A\r
--- expect

5 24 4 19 1 6 1 6 22 7 18 3 28 -1 -2 -3 -4 -5 -9 2 26 29 23 31 30 1 19 8 9 232 173 173 5 13 

=== a lone Esc, and Esc before a byte that starts no sequence, is the Esc key
# ESC x, ESC ?, ESC ESC, ESC O x and ESC at the very end of the input (the
# first key is not Esc, which would interrupt the program at once).
--- file p.prg
SET ESCAPE OFF
s = ""
n = 0
DO WHILE n < 11
k = INKEY()
IF k <> 0
s = s + LTRIM(STR(k)) + " "
n = n + 1
ENDIF
ENDDO
? s
--- stdin
a\ex\e?\e\e\eOx\e
--- expect

97 27 120 27 63 27 27 27 79 120 27 

=== Esc at the dot prompt drops the line, also when a letter follows it
--- file qb.ini
COMMAND
--- stdin
? 12\e? 3\n? 4\e\e[1;3P? 5\n
--- expect

. ? 12? 3

3
. ? 4? 5

5
. 

=== SET KEY runs its text for the key; SET KEYS OFF leaves the key to the editor
# F2 (INKEY -1) is an extended key the line editor ignores.  Typed ahead,
# the defined key already runs when the check between statements sees it,
# here before COMMAND.
--- file qb.ini
SET KEY -1 TO "?? 'F2'"
COMMAND
--- stdin
\eOQ? 1\nSET KEYS OFF\n\eOQ? 2\nSET KEYS ON\nSET KEY -1 TO\n\eOQ? 3\n
--- expect
F2
. ? 1

1
. SET KEYS OFF

. ? 2

2
. SET KEYS ON

. SET KEY -1 TO

. ? 3

3
. 

=== SET KEY and SET HOTKEY hold 29 definitions each; redefining one at 29 is accepted
# Negative INKEY codes below -9 belong to no key, so typing cannot run them.
--- file defs.prg
i = 1
DO WHILE i <= 29
SET KEY -100 - i TO "? 1"
SET HOTKEY i TO "x"
i = i + 1
ENDDO
SET KEY -105 TO "? 2"
SET HOTKEY 5 TO "y"
? "29 each"
--- file qb.ini
DO defs
COMMAND
--- stdin
SET KEY -99 TO "z"\nSET HOTKEY 30 TO "z"\nSET HOTKEY 5 TO\nSET HOTKEY 30 TO "z"\n? "ok"\n
--- expect

29 each
. SET KEY -99 TO "z"

Error: Too many key definitions
. SET HOTKEY 30 TO "z"

Error: Too many hotkey definitions
. SET HOTKEY 5 TO

. SET HOTKEY 30 TO "z"

. ? "ok"

ok
. 
--- status 1

=== the hot-key and key listings; DISPLAY pages, LIST does not
--- file p.prg
LIST HOTKEYS
LIST KEYS
SET HOTKEY ALT 68 TO "COMMAND"
SET HOTKEY CTRL 59 TO "? 1"
SET HOTKEY SHIFT 60 TO "DIR"
SET HOTKEY RSHIFT 61 TO "R"
SET HOTKEY LSHIFT 62 TO "L"
SET HOTKEY 63 TO "plain"
DISPLAY HOTKEYS
SET HOTKEY 63 TO
LIST HOTKEYS
SET KEY 28 TO "? 'help'"
SET KEY -9 TO ""
LIST KEYS
--- stdin
x
--- expect

No hot keys currently defined.
No keys currently defined.
 Alt 68 = "COMMAND"
 Ctrl 59 = "? 1"
 Shift 60 = "DIR"
 RightShift 61 = "R"
 LeftShift 62 = "L"
Press any key to continue ...
 63 = "plain"
 Alt 68 = "COMMAND"
 Ctrl 59 = "? 1"
 Shift 60 = "DIR"
 RightShift 61 = "R"
 LeftShift 62 = "L"
Key 28 = "? 'help'"
Key -9 = ""

=== KEYBOARD types into the interpreter's own next key reads
--- file qb.ini
COMMAND
--- stdin
KEYBOARD "? 6" + CHR(13)\nKEYBOARD "? 4"\n5\n
--- expect

. KEYBOARD "? 6" + CHR(13)

. ? 6

6
. KEYBOARD "? 4"

. ? 45

45
. 

=== INKEY() polls see KEYBOARD keys, extended ones too; CLEAR TYPEAHEAD empties the text
# With PASTEDELAY 0 every poll sees the next key (the delay counts polls).
--- file p.prg
SET PASTEDELAY TO 0
KEYBOARD CHR(0) + CHR(59) + "b"
? INKEY(), INKEY(), INKEY()
KEYBOARD "lost"
CLEAR TYPEAHEAD
? INKEY()
--- expect

        28\t        98\t         0
         0

=== Esc typed ahead interrupts a running program; with SET ESCAPE OFF it is an ordinary key
--- file loop.prg
i = 0
DO WHILE i < 100000
i = i + 1
ENDDO
? i
--- file qb.ini
COMMAND
--- stdin
DO loop\n\eSET ESCAPE OFF\nDO loop\n\e? INKEY()\n
--- expect

. DO loop

*** INTERRUPTED ***
. SET ESCAPE OFF

. DO loop

    100000
. ? INKEY()

         0
. 
--- status 1
