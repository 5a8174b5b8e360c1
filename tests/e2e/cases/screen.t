# Windows and the screen commands: @ SAY, the @ box forms, CLEAR, SET WINDOW,
# CLOSE WINDOW, SET COLOR, SET MESSAGE and SET STATUS, run through the
# command parser; the screen dumps show the cells.

=== @ SAY writes at row, column of the Command window, with PICTURE or as ? shows it
--- file p.prg
@ 0, 0 SAY "hello"
@ 1, 2 SAY 1234.5 PICTURE "9,999.99"
@ 1, 12 SAY -5 PICTURE "@( 999"
@ 1, 20 SAY "abcd" PICTURE "@R !X-X"
@ 1, 30 SAY CTOD("06/15/88") PICTURE "@E"
@ 1, 40 SAY .F.
@ 1, 46 SAY 42 PICTURE "$$$$9"
@ 2, 0 SAY TRANSFORM(12.5, "9,999.99") + "|" + TRANSFORM(5, "@C 999") + "|" + TRANSFORM("abcd", "!X-X") + "|" + TRANSFORM(0.3, "9.9")
@ 3, 4 SAY 7
?? "<"
--- expect
hello1,234.50(  5)Ab-c15/06/88.F.$$$42   12.50|  5 CR|Ab-d|0.37<
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║hello                                                               ║
║  1,234.50  (  5)   Ab-c      15/06/88  .F.   $$$42                 ║
║   12.50|  5 CR|Ab-d|0.3                                            ║
║    7<                                                              ║
║                                                                    ║
║                                                                    ║
╚══════════════════════════════════════════════════════════════[Over]╝

=== @ SAY at a negative row or column is refused
--- file qb.ini
COMMAND
--- stdin
@ -1, 0 SAY "x"\n@ 0, -2 SAY "x"\n@ 0, 0 SAY "ok"\n
--- expect

. @ -1, 0 SAY "x"

Error: Invalid row or column position
. @ 0, -2 SAY "x"

Error: Invalid row or column position
. @ 0, 0 SAY "ok"
ok
. 
--- status 1

=== the @ box forms: frames, CLEAR TO, a row erased, SCROLL BY up and down, CLEAR to the corner
# @ 5, 10 CLEAR TO 7, 20 blanks 3 x 11 cells; @ 1, 10 TO 3, 20 DOUBLE frames
# exactly those cells; @ 4, 30 erases row 4 from column 30; SCROLL BY 1 moves
# rows 5-9 of columns 24-26 up, SCROLL -2 rows 5-9 of columns 28-30 down.
--- file p.prg
SET WINDOW SIZE 12, 40
i = 0
DO WHILE i < 10
? REPLICATE(CHR(65 + i), 38)
i = i + 1
ENDDO
@ 0, 1 TO 2, 8
@ 1, 10 TO 3, 20 DOUBLE
@ 5, 10 CLEAR TO 7, 20
@ 4, 30
@ 5, 24 TO 9, 26 SCROLL BY 1
@ 5, 28 TO 9, 30 SCROLL -2
@ 8, 2 SAY "said"
@ 9, 35 CLEAR
--- expect

AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA
BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB
CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC
DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD
EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG
HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH
IIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIII
JJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJsaid
--- screen





╔═[Command]════════════════════════════╗
║A┌──────┐AAAAAAAAAAAAAAAAAAAAAAAAAAAAA║
║B│BBBBBB│B╔═════════╗BBBBBBBBBBBBBBBBB║
║C└──────┘C║CCCCCCCCC║CCCCCCCCCCCCCCCCC║
║DDDDDDDDDD╚═════════╝DDDDDDDDDDDDDDDDD║
║EEEEEEEEEEEEEEEEEEEEEEEEEEEEEE        ║
║FFFFFFFFFF           FFFGGGF   FFFFFFF║
║GGGGGGGGGG           GGGHHHG   GGGGGGG║
║HHHHHHHHHH           HHHIIIHFFFHHHHHHH║
║IIsaidIIIIIIIIIIIIIIIIIIJJJIGGGIIIIIII║
║JJJJJJJJJJJJJJJJJJJJJJJJ   JHHHJJJJ   ║
╚════════════════════════════════[Over]╝

=== CLEAR blanks the client area and leaves the cursor where it was
--- file p.prg
? "first line"
? "second"
CLEAR
?? "<"
--- expect

first line
second<
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║                                                                    ║
║                                                                    ║
║      <                                                             ║
║                                                                    ║
║                                                                    ║
║                                                                    ║
╚══════════════════════════════════════════════════════════════[Over]╝

=== titles cut to width - 6, "@" titles hidden, the tag only when it fits, frame text before it
# SET STATUS OFF removes the tag of the output window and is the default
# for windows made after it.
--- file p.prg
SET WINDOW TO "A very long title" SIZE 4, 12
? "a"
SET WINDOW TO "@hidden" POSITION 0, 20
SET WINDOW SIZE 3, 7
? "b"
SET WINDOW TO "Seven" POSITION 0, 30
SET WINDOW SIZE 3, 7
SET WINDOW TO "msg" POSITION 0, 40
SET WINDOW SIZE 4, 30
SET MESSAGE TO "a message longer than the line"
SET WINDOW TO "msg2" POSITION 5, 40
SET WINDOW SIZE 4, 30
SET MESSAGE TO "short"
SET STATUS OFF
SET WINDOW TO "msg3" POSITION 10, 40
SET WINDOW SIZE 4, 30
SET MESSAGE TO "no tag"
--- expect

a
b
--- screen
                    ╔═════╗   ╔═[S]═╗   ╔═[msg]══════════════════════╗
                    ║b    ║   ║     ║   ║                            ║
                    ╚═════╝   ╚═════╝   ║                            ║
                                        ╚e longer than the line[Over]╝

╔═[A very]═╗                            ╔═[msg2]═════════════════════╗
║          ║                            ║                            ║
║a         ║                            ║                            ║
╚════[Over]╝                            ╚═══════════════════════short╝

                                        ╔═[msg3]═════════════════════╗
                                        ║                            ║
                                        ║                            ║
                                        ╚══════════════════════no tag╝

=== SET WINDOW TO, SIZE, POSITION and NEXT move output between windows; writing raises a covered window
# "Other" is made over the Command window.  NEXT takes the bottom window
# of the raised list: Other (Command was raised over it by "back"), then
# Third.  Writing into Command at the end raises it over Other with its text
# whole, the cell Other covered included.
--- file p.prg
? "in command"
SET WINDOW TO "Other" POSITION 3, 10
SET WINDOW SIZE 6, 30
? "in other"
SET WINDOW TO "Third" POSITION 15, 40
? "third"
SET WINDOW TO "Command"
? "back"
SET WINDOW NEXT
? "next: other"
SET WINDOW NEXT
? "next: third"
SET WINDOW TO "Command"
?? "!"
--- expect

in command
in other
third
back
next: other
next: third!
--- screen



          ╔═[Other]════════════════════╗
          ║                            ║
╔═[Command]══════════════════════════════════════════════════════════╗
║                                                                    ║
║in command                                                          ║
║back!                                                               ║
║                                                                    ║
║                                                                    ║
║                                                                    ║
╚══════════════════════════════════════════════════════════════[Over]╝


                                        ╔═[Third]═══════════════════════════════
                                        ║
                                        ║third
                                        ║next: third
                                        ║
                                        ║
                                        ║
                                        ╚═══════════════════════════════════════

=== interactive SET WINDOW POSITION and SIZE follow the arrow keys
# POSITION: two rows down, one column right, Enter.  SIZE: Esc puts back
# the start.  SIZE again: one row and two columns smaller; the "?" ends it and
# is read as the first key of the next line.
--- file qb.ini
COMMAND
--- stdin
? "hi"\nSET WINDOW POSITION\n\e[B\e[B\e[C\rSET WINDOW SIZE\n\e[A\e[D\eSET WINDOW SIZE\n\e[A\e[D\e[D? "sized"\n
--- expect

. ? "hi"

hi
. SET WINDOW POSITION

. SET WINDOW SIZE

. SET WINDOW SIZE

. ? "sized"

sized
. 
--- screen







 ╔═[Command]════════════════════════════════════════════════════════╗
 ║                                                                  ║
 ║. ? "sized"                                                       ║
 ║                                                                  ║
 ║sized                                                             ║
 ║.                                                                 ║
 ╚════════════════════════════════════════════════════════════[Over]╝

=== CLOSE WINDOW by name; errors of the window commands
--- file qb.ini
COMMAND
--- stdin
SET WINDOW TO "W2" POSITION 16, 2\n? "b"\nCLOSE WINDOW "nosuch"\nSET WINDOW TO "Command"\n? "c"\nSET COLOR TO N\nSET COLOR TO W+/B, R/X\nSET WINDOW SIZE 1, 10\nSET WINDOW SIZE 10, 81\nSET WINDOW POSITION -1, 0\nCLOSE WINDOW "W2"\n
--- expect

. SET WINDOW TO "W2" POSITION 16, 2

. ? "b"

b
. CLOSE WINDOW "nosuch"

. SET WINDOW TO "Command"

. ? "c"

c
. SET COLOR TO N

Error: Invalid color selection
. SET COLOR TO W+/B, R/X

Error: Invalid color selection
. SET WINDOW SIZE 1, 10

Error: Invalid size for rectangle or window
. SET WINDOW SIZE 10, 81

Error: Invalid size for rectangle or window
. SET WINDOW POSITION -1, 0

Error: Invalid row or column position
. CLOSE WINDOW "W2"

. 
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║. SET WINDOW POSITION -1, 0                                         ║
║                                                                    ║
║Error: Invalid row or column position                               ║
║. CLOSE WINDOW "W2"                                                 ║
║                                                                    ║
║.                                                                   ║
╚══════════════════════════════════════════════════════════════[Over]╝
--- status 1

