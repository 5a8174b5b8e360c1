# What long and loosely written programs meet: the 64 KB code limit of one
# program, the default swap file, comments after ENDIF / ENDDO / ENDCASE and
# a program that ends inside an open block.

=== past the code limit every statement fails with No more memory; ON ERROR sees each
--- file p.prg
FILE OPEN NEW "big.prg"
FILE WRITE "ON ERROR n = n + 1" + CHR(10)
k = 0
DO WHILE k < 3000
  k = k + 1
  FILE WRITE "x = " + LTRIM(STR(k, 4)) + CHR(10)
ENDDO
FILE WRITE "? 'not reached'" + CHR(10)
FILE CLOSE
n = 0
x = 0
DO big
?? x, n, ERROR(), MESSAGE()
--- expect
      2178	       823	      4104	No more memory

=== past the code limit F1 and Enter only ever meet the limit error, never damaged code
--- file p.prg
FILE OPEN NEW "big.prg"
k = 0
DO WHILE k < 2179
  k = k + 1
  FILE WRITE "x = " + LTRIM(STR(k, 4)) + CHR(10)
ENDDO
FILE WRITE "?? 'past'" + CHR(10)
FILE WRITE "x = -1" + CHR(10)
FILE CLOSE
x = 0
DO big
?? x
--- stdin
\eOP\r\eOP\eOP
--- expect
Error: No more memory
Error in big, line number 2180
Change command; ESC to cancel; F1 to ignore

> ?? 'past'Error: No more memory
Error in big, line number 2181
Change command; ESC to cancel; F1 to ignore

> x = -1
Error: No more memory
Error in big, line number 2181
Change command; ESC to cancel; F1 to ignore

> x = -1      2179
--- status 1

=== COMPILE of a program past the code limit fails with No more memory and writes no file
--- file p.prg
FILE OPEN NEW "big.prg"
k = 0
DO WHILE k < 3000
  k = k + 1
  FILE WRITE "x = " + LTRIM(STR(k, 4)) + CHR(10)
ENDDO
FILE CLOSE
--- file qb.ini
DO p
COMMAND
--- args
--- stdin
COMPILE big\n? FILE("big.qbb"), FILE("big.prg")\n
--- expect

. COMPILE big

Error: No more memory
. ? FILE("big.qbb"), FILE("big.prg")

.F.	.T.
. 
--- status 1

=== a 300-line program pages out without SET SWAPFILE, to a file outside the current directory
--- file p.prg
FILE OPEN NEW "long.prg"
k = 0
DO WHILE k < 300
  k = k + 1
  FILE WRITE "n = n + " + LTRIM(STR(k, 3)) + CHR(10)
ENDDO
FILE CLOSE
n = 0
DO long
i = 0
DO WHILE i < 2
  i = i + 1
  DO long
ENDDO
?? n
--- env TMPDIR=tmp
--- file tmp/keep
--- expect
    135450

=== text after ENDIF, ENDDO and ENDCASE is a comment, also in a skipped branch
--- file p.prg
x = 3
IF x > 5
  ? "big"
  IF x > 10
    ? "huge"
  ENDIF (x > 10)
ELSE
  ?? "small "
ENDIF (x > 5)
i = 0
DO WHILE i < 2
  i = i + 1
ENDDO while not at the end
DO CASE
CASE x = 3
  ?? "three "
OTHERWISE
  DO CASE
  CASE .T.
  ENDCASE inner choice
ENDCASE choice
?? "done", i
--- expect
small three done	         2

=== a program that ends inside an open IF reports it with the IF's line; F1 ends it
--- file p.prg
x = 1
IF x > 5
  ?? "big"
ENDIF(x > 5)
?? "never"
--- stdin
\eOP
--- expect
Error: Misplaced else or endif
Error in p.prg, line number 2
Change command; ESC to cancel; F1 to ignore

> IF x > 5
--- status 1

=== an open DO WHILE at the end: Esc ends the program with the error, the caller sees it
--- file p.prg
SET ESCAPE OFF
k = RAWKEY()
DO loose
?? "back"
--- file loose.prg
DO WHILE .T.
  ?? "in "
  EXIT
--- stdin
z\e\e
--- expect
in Error: Misplaced enddo
Error in loose, line number 3
Change command; ESC to cancel; F1 to ignore

>   EXITError: Misplaced enddo
Error in p.prg, line number 3
Change command; ESC to cancel; F1 to ignore

> DO loose
Error: Misplaced enddo

. 
--- status 1

=== an open DO CASE at the end with ON ERROR set runs the ON ERROR command
--- file p.prg
ON ERROR ?? "caught", ERROR()
DO CASE
CASE .T.
  ?? "one "
--- expect
one caught	     24603
