# Programs: control flow, RETURN, parameters, ON ERROR, line numbers and the
# block errors.

=== nested IF inside a skipped branch, then ELSE
--- file p.prg
IF .F.
  ?? "a"
  IF .T.
    ?? "b"
  ELSE
    ?? "c"
  ENDIF
ELSE
  ?? "d"
ENDIF
?? "e"
--- expect
de

=== DO WHILE with EXIT, and LOOP inside an IF
--- file p.prg
i = 0
DO WHILE .T.
  i = i + 1
  IF i > 2
    EXIT
  ENDIF
  ?? "x"
ENDDO
?? "|"
DO WHILE i < 6
  i = i + 1
  IF i = 4
    LOOP
  ENDIF
  ?? STR(i, 1)
ENDDO
?? "|end"
--- expect
xx|56|end

=== DO CASE with two true CASEs and OTHERWISE
--- file p.prg
n = 2
DO CASE
CASE n > 1
  ?? "first"
CASE n = 2
  ?? "second"
OTHERWISE
  ?? "other"
ENDCASE
DO CASE
CASE n > 5
  ?? "no"
OTHERWISE
  ?? "|otherwise"
ENDCASE
--- expect
first|otherwise

=== RETURN TO MASTER from three levels
--- file p.prg
?? "top "
DO a
?? "back in top"
--- file a.prg
?? "a "
DO b
?? "a again "
--- file b.prg
?? "b "
DO c
?? "b again "
--- file c.prg
?? "c "
RETURN TO MASTER
?? "c again "
--- expect
top a b c back in top

=== PARAMETERS by value and by reference
--- file p.prg
x = 1
y = "old"
DO s WITH x * 1, y, "lit"
?? STR(x, 1), y
--- file s.prg
PARAMETERS n, t, u
n = 9
t = "new"
?? u + " "
--- expect
lit 1	new

=== ON ERROR continues with the next statement and ERROR() gives the code
--- file p.prg
ON ERROR ?? "caught" + STR(ERROR(), 6) + " "
? nosuch
?? MESSAGE()
--- expect
caught 16385 Memory variable not found

=== a statement over three lines gets the number of its third line
--- file p.prg
?? "a"
?? STR(PROCLINE(), 2) + ;
   "-" + ;
   STR(PROCLINE(), 2)
--- expect
a 4- 4

=== ENDDO without DO WHILE raises 0x6007
--- file p.prg
ON ERROR ?? STR(ERROR(), 6)
ENDDO
?? " " + MESSAGE()
--- expect
 24583 Extra enddo, endif, endcase statement

=== ENDIF closing a loop raises 0x601A
--- file p.prg
ON ERROR ?? STR(ERROR(), 6)
DO WHILE .T.
ENDIF
?? " " + MESSAGE()
--- expect
 24602 Misplaced else or endif

=== block commands need a program
--- file qb.ini
COMMAND
--- stdin
ENDIF\n
--- expect

. ENDIF

Error: No program executing
. 
--- status 1

=== a missing program reports the file error
--- file p.prg
ON ERROR ?? STR(ERROR(), 2)
DO nothere
?? " after"
--- expect
 2 after

=== a missing program file shows the system's text with the full name
--- file p.prg
?? "x"
DO /no/such/dir/nothere
--- expect
xError: No such file or directory, /no/such/dir/nothere.prg
Error in p.prg, line number 2
Change command; ESC to cancel; F1 to ignore

> DO /no/such/dir/nothere
--- status 1

=== nesting DO too deeply raises 0x6028
--- file p.prg
SET SWAPFILE TO "code.swp"
ON ERROR ?? "[" + MESSAGE() + "]"
DO r WITH 1
?? " back"
--- file r.prg
PARAMETERS n
?? STR(n, 3)
DO r WITH n + 1
--- expect
  1  2  3  4  5  6  7  8  9 10[Too many nested operations] back

=== a long program pages through the swap file
--- file p.prg
SET SWAPFILE TO "code.swp"
SET PROGBUFFERS TO 1024
DO mklong
DO long
?? STR(n, 4)
--- file mklong.prg
FILE OPEN NEW "long.prg"
FILE WRITE "PUBLIC n" + CHR(10) + "n = 0" + CHR(10) + "i = 0" + CHR(10)
FILE WRITE "DO WHILE i < 2" + CHR(10) + "i = i + 1" + CHR(10)
k = 0
DO WHILE k < 120
  k = k + 1
  FILE WRITE "n = n + 1" + CHR(10)
ENDDO
FILE WRITE "ENDDO" + CHR(10)
FILE CLOSE
--- expect
 240

=== a long program with SET SWAPFILE TO "" reports 0x402D
--- file p.prg
SET SWAPFILE TO ""
DO mklong
DO long
--- file mklong.prg
FILE OPEN NEW "long.prg"
k = 0
DO WHILE k < 400
  k = k + 1
  FILE WRITE "n = " + STR(k, 3) + CHR(10)
ENDDO
FILE CLOSE
--- expect
Error: No more memory without a swapfile
Error in long, line number 122
Change command; ESC to cancel; F1 to ignore

> n = 122
--- status 1

=== a new swap file name leaves the open swap file in use and the named file alone
--- file p.prg
SET SWAPFILE TO "code.swp"
SET PROGBUFFERS TO 1024
DO mklong
DO long
SET SWAPFILE TO "new.swp"
DO long
?? STR(n, 4), FILE("code.swp")
--- file new.swp
not a swap file
--- file mklong.prg
FILE OPEN NEW "long.prg"
FILE WRITE "PUBLIC n" + CHR(10) + "n = 0" + CHR(10)
k = 0
DO WHILE k < 100
  k = k + 1
  FILE WRITE "n = n + 1" + CHR(10)
ENDDO
FILE CLOSE
--- expect
 100	.T.
--- after new.swp
not a swap file
