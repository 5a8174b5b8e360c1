# COMPILE and binary program files.

=== a compiled program gives the same transcript as its source
--- file p.prg
DO m
?? "|"
COMPILE m
DO m.qbb
--- file m.prg
PRIVATE i
i = 0
DO WHILE i < 3
  i = i + 1
  DO CASE
  CASE i = 2
    LOOP
  OTHERWISE
    ?? STR(i, 1)
  ENDCASE
ENDDO
DO s WITH "x"
--- file s.prg
PARAMETERS t
?? t
RETURN
?? "never"
--- expect
13x|13x

=== a comments-only program compiles to 8 + 512 bytes holding one END
--- file p.prg
COMPILE c
FILE OPEN BINARY "c.qbb"
FILE READ WORD sig
FILE READ WORD ver
FILE READ WORD dsig
FILE READ WORD len
FILE READ BYTE op
n = 9
DO WHILE .NOT. FEOF(1)
  FILE READ BYTE b
  n = n + 1
ENDDO
?? sig, ver, dsig, len, op, n
--- file c.prg
* nothing but comments
&& and blank lines

--- expect
     20802	       274	     -8994	         1	        12	       520

=== COMPILE name.txt reads name.txt and writes name.qbb
--- file p.prg
COMPILE menu.txt
DO menu.qbb
--- file menu.txt
?? "menu"
--- expect
menu

=== a changed version word is refused with 0x600D
--- file p.prg
COMPILE s
FILE OPEN BINARY "s.qbb"
FILE READ WORD sig
FILE WRITE WORD 275
FILE CLOSE
ON ERROR ?? STR(ERROR(), 6) + " " + MESSAGE()
DO s.qbb
--- file s.prg
?? "ran"
--- expect
 24589 Binary program file is outdated

=== a syntax error compiles and is raised when the statement is reached
--- file p.prg
COMPILE s
ON ERROR ?? "[" + MESSAGE() + "]"
DO s.qbb
--- file s.prg
?? "before"
IF
?? "after"
--- expect
before[Syntax error]after

=== a failed COMPILE leaves no file
--- file p.prg
ON ERROR ?? STR(ERROR(), 2)
COMPILE absent
?? FILE("absent.qbb")
--- expect
 2.F.
