# The FILE command: auxiliary files 1 to 10.

=== WRITE of a text gives a three-byte file; a read at its end gives blanks
--- file p.prg
FILE OPEN NEW "log.txt"
FILE WRITE "abc"
FILE CLOSE
FILE OPEN BINARY "log.txt"
n = 0
DO WHILE .NOT. FEOF(1)
  FILE READ BYTE b
  n = n + 1
ENDDO
FILE READ x LENGTH 5
?? STR(n, 1) + "[" + x + "]"
--- expect
3[     ]

=== WRITE WORD 258 writes the bytes 2 and 1; READ WORD of FF FF gives -1
--- file p.prg
FILE #4 OPEN NEW BINARY "w.bin"
FILE #4 WRITE WORD 258
FILE #4 WRITE BYTE 255
FILE #4 WRITE BYTE 255
FILE #4 CLOSE
FILE #4 OPEN BINARY "w.bin"
FILE #4 READ BYTE a
FILE #4 READ BYTE b
FILE #4 READ WORD c
?? a, b, c, FEOF(4)
--- expect
         2	         1	        -1	.T.

=== READ LINE takes the line without its line end
--- file p.prg
FILE OPEN "in.txt"
DO WHILE .NOT. FEOF(1)
  FILE READ LINE x
  ?? "[" + x + "]"
ENDDO
--- file in.txt
abc
second
--- expect
[abc][second]

=== file number and empty slot errors
--- file p.prg
ON ERROR ?? STR(ERROR(), 6)
FILE #11 CLOSE
FILE #2 READ x
FILE #2 WRITE "x"
--- expect
 28673 24587 24587

=== OPEN on a number in use closes the old stream first; CLOSE ALL closes them all
--- file p.prg
FILE OPEN NEW "a.txt"
FILE WRITE "first" + CHR(10)
FILE OPEN NEW "b.txt"
FILE WRITE "second" + CHR(10)
CLOSE ALL
ON ERROR ?? STR(ERROR(), 6)
FILE WRITE "after CLOSE ALL"
--- expect
 24587
--- after a.txt
first
--- after b.txt
second
