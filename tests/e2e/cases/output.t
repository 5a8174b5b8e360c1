# Console output: ? and ??, control characters, escape sequences, clipping,
# scrolling, the 255-character limit, paging and the output window's life.

=== control characters: CR, BS and TAB inside text; values at multiples of 8
# writeText draws a TAB inside a text as a character; the separator of ? is
# writeChar's TAB, spaces up to the next multiple of 8 (one TAB byte in the
# transcript).  BEL is drawn as a character too (the cell after "ed").
--- file p.prg
? "ab" + CHR(13) + "c"
? "abc" + CHR(8) + "d"
? 1, "x", .T., 22
? "a" + CHR(9) + "b", "cd" + CHR(7)
?? CHR(8) + CHR(8) + CHR(8) + "e"
--- expect

ab\rc
abc\x08d
1\tx\t.T.\t22
a\tb\tcd\x07\x08\x08\x08e
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║                                                                    ║
║cb                                                                  ║
║abd                                                                 ║
║1       x       .T.     22                                          ║
║a	b     ed                                                         ║
║                                                                    ║
╚══════════════════════════════════════════════════════════════[Over]╝

=== escape sequences: not in the transcript, a sequence split across two ?? is one
--- file p.prg
? CHR(27) + "[1;5mbold" + CHR(27) + "[0m|" + CHR(27) + "[31;44mred"
?? CHR(27) + "[0"
?? "mback" + CHR(27) + "[7m" + CHR(27) + "x|"
--- expect

bold|redback|
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║                                                                    ║
║bold|redback|                                                       ║
║                                                                    ║
║                                                                    ║
║                                                                    ║
║                                                                    ║
╚══════════════════════════════════════════════════════════════[Over]╝

=== long lines are clipped at the window edge; LF on the last row scrolls by one
--- file p.prg
? REPLICATE("z", 70) + "!"
?? "#"
? "1"
? "2"
? "3"
? "4"
? "5"
--- expect

zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz!#
1
2
3
4
5
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz║
║1                                                                   ║
║2                                                                   ║
║3                                                                   ║
║4                                                                   ║
║5                                                                   ║
╚══════════════════════════════════════════════════════════════[Over]╝

=== a value prints at most 255 characters
--- file p.prg
? LEN(REPLICATE("y", 300))
? REPLICATE("y", 300)
?? "|"
--- expect

       300
yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy|

=== ? evaluates every value before it prints; ? alone prints a new line
--- file qb.ini
COMMAND
--- stdin
? 1, nosuch\n?? 2\n?\n?? 3\n
--- expect

. ? 1, nosuch

Error: Memory variable not found, NOSUCH
. ?? 2
2
. ?


. ?? 3
3
. 
--- status 1

=== the pager: DISPLAY waits after a windowful, the key goes on; LIST does not wait
# The window is 8 rows high: 5 lines, then "Press any key to continue ...".
--- file p.prg
i = 1
DO WHILE i <= 8
SET KEY -100 - i TO "line " + LTRIM(STR(i))
i = i + 1
ENDDO
DISPLAY KEYS
?? "|"
--- stdin
x
--- expect

Key -101 = "line 1"
Key -102 = "line 2"
Key -103 = "line 3"
Key -104 = "line 4"
Key -105 = "line 5"
Press any key to continue ...
Key -106 = "line 6"
Key -107 = "line 7"
Key -108 = "line 8"|
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║Key -104 = "line 4"                                                 ║
║Key -105 = "line 5"                                                 ║
║Press any key to continue ...                                       ║
║Key -106 = "line 6"                                                 ║
║Key -107 = "line 7"                                                 ║
║Key -108 = "line 8"|                                                ║
╚══════════════════════════════════════════════════════════════[Over]╝

=== after CLOSE WINDOW of the output window the next ? makes a fresh Command window
--- file p.prg
SET WINDOW POSITION 15, 8
SET WINDOW SIZE 4, 30
? "moved"
CLOSE WINDOW
? "fresh"
--- expect

moved
fresh
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║                                                                    ║
║fresh                                                               ║
║                                                                    ║
║                                                                    ║
║                                                                    ║
║                                                                    ║
╚══════════════════════════════════════════════════════════════[Over]╝
