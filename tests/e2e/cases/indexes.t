# Index files through the commands: INDEX ON, USE ... INDEX, SET ORDER,
# FIND and SEEK, and the index kept current by REPLACE and APPEND BLANK.

=== INDEX ON, then USE with an INDEX list walks and searches in key order
--- dbf people.dbf
NAME C 10, AGE N 3
Smithson|52
Ada|36
Smith|41
Cora|7
--- file p.prg
USE people
INDEX ON name TO byname
INDEX ON age TO byage
USE people INDEX byname, byage
LIST
FIND Smith
? FOUND(), RECNO(), NAME
SET EXACT ON
FIND Smi
? FOUND(), EOF()
SET ORDER TO 2
SEEK 41
? FOUND(), RECNO(), KEYEXP()
REPLACE age WITH 99
GO BOTTOM
? RECNO(), AGE
APPEND BLANK
GO TOP
? RECNO(), AGE
SET ORDER TO 0
GO TOP
? RECNO(), NDX()
--- expect

      1 records indexed\r      2 records indexed\r      3 records indexed\r      4 records indexed\r
      1 records indexed\r      2 records indexed\r      3 records indexed\r      4 records indexed\r
Record# NAME       AGE
      2 Ada         36
      4 Cora         7
      3 Smith       41
      1 Smithson    52
.T.	         3	Smith     
Key not found.
.F.	.T.
.T.	         3	age
      1 records replaced\r
         3	 99
         5	  0
         1	

=== INDEX ON and REINDEX interrupted by Esc keep the earlier index file and leave no working file
--- dbf people.dbf
NAME C 10, AGE N 3
Smithson|52
Ada|36
Smith|41
--- file qb.ini
SET TALK OFF
USE people
INDEX ON name TO byname
COMMAND
--- stdin
INDEX ON age TO byname\n\e? KEYEXP(1)\nDIR *.ndx~*\nSET INDEX TO byname\nREINDEX\n\e? KEYEXP(1)\nLIST\nDIR *.ndx~*\n
--- expect

. INDEX ON age TO byname

*** INTERRUPTED ***
. ? KEYEXP(1)


. DIR *.ndx~*

No files found.
. SET INDEX TO byname

. REINDEX

*** INTERRUPTED ***
. ? KEYEXP(1)

name
. LIST

Record# NAME       AGE
      2 Ada         36
      3 Smith       41
      1 Smithson    52
. DIR *.ndx~*

No files found.
. 
--- status 1
