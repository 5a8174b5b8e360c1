# Tables: USE, positioning, scopes, listings, totals, changes and DIR.

=== LIST layout of NAME (C 10) and AGE (N 3): headings, deletion mark, OFF, HEADING OFF
--- dbf people.dbf
NAME C 10, AGE N 3
Ada|36
*Bram|52
Cora|7
--- file qb.ini
COMMAND
--- stdin
USE people
LIST
LIST OFF
LIST age, name
SET HEADING OFF
LIST\n
--- expect

. USE people

. LIST

Record# NAME       AGE
      1 Ada         36
      2*Bram        52
      3 Cora         7
. LIST OFF

NAME       AGE
 Ada         36
*Bram        52
 Cora         7
. LIST age, name

Record# age name      
      1  36 Ada       
      2* 52 Bram      
      3   7 Cora      
. SET HEADING OFF

. LIST

      1 Ada         36
      2*Bram        52
      3 Cora         7
. 

=== An empty table: at the end on record 1; listings and COUNT show nothing; APPEND BLANK
--- dbf empty.dbf
NAME C 10, AGE N 3
--- file qb.ini
COMMAND
--- stdin
USE empty
? RECNO(), EOF(), BOF(), RECCOUNT(), DELETED()
LIST
COUNT TO n
? n
DELETE
REPLACE age WITH 1
APPEND BLANK
? RECNO(), EOF(), RECCOUNT()
REPLACE name WITH "Zed"
LIST\n
--- expect

. USE empty

. ? RECNO(), EOF(), BOF(), RECCOUNT(), DELETED()

         1\t.T.\t.F.\t         0\t.F.
. LIST

. COUNT TO n

. ? n

         0
. DELETE

. REPLACE age WITH 1

. APPEND BLANK

. ? RECNO(), EOF(), RECCOUNT()

         1\t.F.\t         1
. REPLACE name WITH "Zed"

      1 records replaced\r
. LIST

Record# NAME       AGE
      1 Zed          0
. 

=== GO 0, GO past the end, SKIP past either end, GO n under a filter
--- dbf people.dbf
NAME C 10, AGE N 3
Ada|36
Bram|52
Cora|7
Dov|41
Eve|67
--- file qb.ini
COMMAND
--- stdin
USE people
GO 0
? RECNO(), BOF()
GO 0
GO 99
? RECNO(), EOF()
GO 99
GO BOTTOM
SKIP
? RECNO(), EOF()
SKIP
GO TOP
SKIP -1
? RECNO(), BOF()
SKIP -1
SET FILTER TO age > 40
GO TOP
? RECNO()
SKIP
? RECNO()
GO 3
? RECNO(), age
SET FILTER TO
COUNT\n
--- status 1
--- expect

. USE people

. GO 0

. ? RECNO(), BOF()

         1\t.T.
. GO 0

Error: Beginning of file
. GO 99

. ? RECNO(), EOF()

         6\t.T.
. GO 99

Error: End of file
. GO BOTTOM

. SKIP

. ? RECNO(), EOF()

         6\t.T.
. SKIP

Error: End of file
. GO TOP

. SKIP -1

. ? RECNO(), BOF()

         1\t.T.
. SKIP -1

Error: Beginning of file
. SET FILTER TO age > 40

. GO TOP

. ? RECNO()

         2
. SKIP

. ? RECNO()

         4
. GO 3

. ? RECNO(), age

         3\t  7
. SET FILTER TO

. COUNT

      1 records\r      2 records\r      3 records\r      4 records\r      5 records\r
. 

=== Scopes: NEXT 3 leaves EOF() false, RECORD with a failing FOR, WHILE stops on the first failing record, REST
--- dbf people.dbf
NAME C 10, AGE N 3
Ada|36
Bram|52
Cora|7
Dov|41
Eve|67
--- file qb.ini
COMMAND
--- stdin
USE people
LIST NEXT 3
? RECNO(), EOF()
LIST RECORD 4 FOR age < 10
? RECNO()
GO TOP
LIST WHILE age > 30
? RECNO()
LIST REST name
? EOF(), SCOPE()
GO TOP
LIST NEXT 2 name FOR SCOPE() OFF
DISPLAY\n
--- expect

. USE people

. LIST NEXT 3

Record# NAME       AGE
      1 Ada         36
      2 Bram        52
      3 Cora         7
. ? RECNO(), EOF()

         3\t.F.
. LIST RECORD 4 FOR age < 10

. ? RECNO()

         4
. GO TOP

. LIST WHILE age > 30

Record# NAME       AGE
      1 Ada         36
      2 Bram        52
. ? RECNO()

         3
. LIST REST name

Record# name      
      3 Cora      
      4 Dov       
      5 Eve       
. ? EOF(), SCOPE()

.T.\t.F.
. GO TOP

. LIST NEXT 2 name FOR SCOPE() OFF

name      
 Ada       
 Bram      
. DISPLAY

Record# NAME       AGE
      2 Bram        52
. 

=== LOCATE and CONTINUE: messages, end of scope, 0x1001 after it, 0x6010
--- dbf people.dbf
NAME C 10, AGE N 3
Ada|36
Bram|52
Cora|7
Dov|41
Eve|67
--- dbf other.dbf
CODE C 3
x
--- file qb.ini
COMMAND
--- stdin
CONTINUE
USE people
LOCATE FOR age > 40
? FOUND()
CONTINUE
CONTINUE
? FOUND(), EOF()
CONTINUE
GO TOP
LOCATE NEXT 2 FOR age > 30
CONTINUE
CONTINUE
LOCATE
LOCATE ALL
CONTINUE
SELECT 2
USE other
CONTINUE
SELECT 1
SET TALK OFF
CONTINUE
? RECNO()
USE
CONTINUE\n
--- status 1
--- expect

. CONTINUE

Error: No locate scope for this area
. USE people

. LOCATE FOR age > 40

Record 2
. ? FOUND()

.T.
. CONTINUE

Record 4
. CONTINUE

Record 5
. ? FOUND(), EOF()

.T.\t.F.
. CONTINUE

End of LOCATE Scope
. GO TOP

. LOCATE NEXT 2 FOR age > 30

Record 1
. CONTINUE

Record 2
. CONTINUE

End of LOCATE Scope
. LOCATE

Error: Syntax error
. LOCATE ALL

Record 1
. CONTINUE

Record 2
. SELECT 2

. USE other

. CONTINUE

Error: No locate scope for this area
. SELECT 1

. SET TALK OFF

. CONTINUE

. ? RECNO()

         3
. USE

. CONTINUE

Error: No locate scope for this area
. 

=== USE: ALIAS of an area letter, a table already open, aliases and SELECT by letter and alias
--- dbf people.dbf
NAME C 10, AGE N 3
Ada|36
--- dbf b.dbf
CODE C 3
x
--- file qb.ini
COMMAND
--- stdin
USE people ALIAS B
? RIGHT(DBF(), 10)
USE people ALIAS staff
SELECT 2
USE ./people
USE PEOPLE.DBF
SELECT 3
USE b
SELECT b
? RIGHT(DBF(), 10)
SELECT staff
? staff->name, c->code, RIGHT(DBF(), 10)
select 21
select 0
select nosuch
--- status 1
--- expect

. USE people ALIAS B

Error: Alias name already in use, B
. ? RIGHT(DBF(), 10)


. USE people ALIAS staff

. SELECT 2

. USE ./people

Error: Database already opened
. USE PEOPLE.DBF

Error: Database already opened
. SELECT 3

. USE b

. SELECT b

. ? RIGHT(DBF(), 10)


. SELECT staff

. ? staff->name, c->code, RIGHT(DBF(), 10)

Ada       \tx  \tpeople.dbf
. select 21

Error: Area selector out of range
. select 0

Error: Area selector out of range
. select nosuch

=== A 130-byte header with 3 fields; opened and closed unchanged it keeps its date; a change dates it
--- dbf three.dbf
date 2005-06-07
header 130
A C 2, B N 2, C L 1
ab|12|T
--- file qb.ini
COMMAND
--- stdin
USE three
? RECSIZE(), FIELD(3), FIELD(4), LUPDATE()
LIST
DISPLAY STRUCTURE
USE
USE three
? LUPDATE()
REPLACE b WITH 99
USE three
? LUPDATE(), b\n
--- expect

. USE three

. ? RECSIZE(), FIELD(3), FIELD(4), LUPDATE()

         6\tC\t\t06/07/05
. LIST

Record# A   B C  
      1 ab 12 .T.
. DISPLAY STRUCTURE

A             C       2
B             N       2       0
C             L       1
. USE

. USE three

. ? LUPDATE()

06/07/05
. REPLACE b WITH 99

      1 records replaced\r
. USE three

. ? LUPDATE(), b

12/23/26\t99
. 

=== DISPLAY pages before the record that does not fit in the output window
--- dbf people.dbf
NAME C 10, AGE N 3
Ada|36
Bram|52
Cora|7
Dov|41
Eve|67
Finn|23
--- file qb.ini
COMMAND
--- stdin
USE people
DISPLAY ALL
 \n
--- expect

. USE people

. DISPLAY ALL

Record# NAME       AGE
      1 Ada         36
      2 Bram        52
      3 Cora         7
      4 Dov         41
Press any key to continue ...
      5 Eve         67
      6 Finn        23
. 

. 

=== COUNT, SUM and AVERAGE: reports, every numeric field, TO lists, no record met
--- dbf people.dbf
NAME C 10, AGE N 3, BAL N 7 2
Ada|36|12.50
Bram|52|-1.25
Cora|7|100
--- file qb.ini
COMMAND
--- stdin
USE people
COUNT
COUNT FOR age > 10 TO n
? n
SUM
SUM age, bal * 2 TO x
? x, TYPE("y")
AVERAGE age FOR age > 99 TO y
? y
GO TOP
AVERAGE age, bal NEXT 2 TO y
? y
SET TALK OFF
SUM bal TO z
? z
SUM name\n
--- status 1
--- expect

. USE people

. COUNT

      1 records\r      2 records\r      3 records\r
. COUNT FOR age > 10 TO n

      1 records\r      2 records\r
. ? n

         2
. SUM

      1 records summed\r      2 records summed\r      3 records summed\r
AGE     BAL
 95  111.25
. SUM age, bal * 2 TO x

      1 records summed\r      2 records summed\r      3 records summed\r
age   bal * 2
 95    222.50
. ? x, TYPE("y")

        95\tU
. AVERAGE age FOR age > 99 TO y

age
  0
. ? y

         0
. GO TOP

. AVERAGE age, bal NEXT 2 TO y

      1 records averaged\r      2 records averaged\r
age     bal
 44    5.62
. ? y

        44
. SET TALK OFF

. SUM bal TO z

. ? z

      111.25
. SUM name

Error: Incompatible data types
. 

=== REPLACE, DELETE, RECALL: values, reports, through an alias, errors
--- dbf people.dbf
NAME C 10, AGE N 3, BAL N 5 2
Ada|36|1
Bram|52|2
Cora|7|3
--- dbf other.dbf
CODE C 3, N N 3
x|0
--- file qb.ini
COMMAND
--- stdin
USE people
REPLACE bal WITH 3.14159
REPLACE name WITH "Adelaide Longname"
DISPLAY
SELECT 2
USE other
SELECT 1
REPLACE ALL other->n WITH other->n + age
? other->n, EOF()
x = 1
REPLACE m->x WITH 2
REPLACE nosuch WITH 2
GO TOP
REPLACE age WITH "a"
DELETE
DELETE ALL
? DELETED()
SET DELETED ON
RECALL ALL
COUNT
SET DELETED OFF
RECALL ALL
DELETE
REPLACE age WITH 1\n
--- status 1
--- expect

. USE people

. REPLACE bal WITH 3.14159

      1 records replaced\r
. REPLACE name WITH "Adelaide Longname"

      1 records replaced\r
. DISPLAY

Record# NAME       AGE   BAL
      1 Adelaide L  36  3.14
. SELECT 2

. USE other

. SELECT 1

. REPLACE ALL other->n WITH other->n + age

      1 records replaced\r      2 records replaced\r      3 records replaced\r
. ? other->n, EOF()

 95\t.T.
. x = 1

. REPLACE m->x WITH 2

Error: Field variable not found, X
. REPLACE nosuch WITH 2

Error: Field variable not found, NOSUCH
. GO TOP

. REPLACE age WITH "a"

Error: Incompatible data types
. DELETE

      1 records deleted\r
. DELETE ALL

      1 records deleted\r      2 records deleted\r
. ? DELETED()

.F.
. SET DELETED ON

. RECALL ALL

. COUNT

. SET DELETED OFF

. RECALL ALL

      1 records recalled\r      2 records recalled\r      3 records recalled\r
. DELETE

Error: End of file
. REPLACE age WITH 1

Error: End of file
. 

=== Field names come first; M-> reaches the variable; STORE changes the variable
--- dbf people.dbf
NAME C 10, AGE N 3
Ada|36
--- file qb.ini
COMMAND
--- stdin
name = "var"
USE people
? name, m->name, people->name, a->age + 1, people->age * 2
STORE "x" TO name
? name, m->name
? people->nosuch + 0
? x->age + 0
? b->age
USE
? name\n
--- status 1
--- expect

. name = "var"

. USE people

. ? name, m->name, people->name, a->age + 1, people->age * 2

Ada       \tvar\tAda       \t  37\t   72
. STORE "x" TO name

. ? name, m->name

Ada       \tx
. ? people->nosuch + 0

Error: Field variable not found, NOSUCH
. ? x->age + 0

Error: No area with specified alias, X
. ? b->age

Error: Memory variable not found, AGE
. USE

. ? name

x
. 

=== DIR: the table listing, a file that is not a table, plain files, no match
--- dbf people.dbf
date 2005-06-07
NAME C 10, AGE N 3
Ada|36
--- file junk.dbf
this file is no table: it is only text, though longer than sixty-four bytes.
--- file qb.ini
COMMAND
--- stdin
DIR
DIR *.*
DIR *.xyz
USE people
APPEND BLANK
DIR\n
--- expect

. DIR

Database Files    # Records    Last Update      Size
junk.dbf          Probably not a KORVA database.
people.dbf               1     06/07/105          112
. DIR *.*

junk.dbf          77 06/07/105 08:09:10
people.dbf       112 06/07/105 08:09:10
qb.ini             8 06/07/105 08:09:10
. DIR *.xyz

No files found.
. USE people

. APPEND BLANK

. DIR

Database Files    # Records    Last Update      Size
junk.dbf          Probably not a KORVA database.
people.dbf               2     06/07/105          112
. 

=== DIR of a directory without tables
--- file qb.ini
COMMAND
--- stdin
DIR\n
--- expect

. DIR

No files found.
. 

=== Damaged tables are refused: version byte, terminator, short file, record count
--- dbf v.dbf
A C 2
ab
--- patch v.dbf 0 0x03 0x05 wrong version byte
--- dbf t.dbf
A C 2
ab
--- patch t.dbf 64 0x0d 0x20 no terminator after the descriptors
--- dbf c.dbf
A C 2
ab
--- patch c.dbf 4 0x01 0x09 nine records counted, one there
--- file s.dbf
short
--- file qb.ini
COMMAND
--- stdin
USE v
USE t
USE c
USE s
DIR\n
--- status 1
--- expect

. USE v

Error: Not a KORVA III database file
. USE t

Error: Invalid header for DBF file
. USE c

Error: End of file
. USE s

Error: End of file
. DIR

Database Files    # Records    Last Update      Size
Error: End of file
. 

=== SUM, AVERAGE and COUNT FOR on fields: a variable of a field's name, a name that is no field, SET EXACT, constant first
--- dbf people.dbf
NAME C 10, AGE N 3, BAL N 7 2
Ada|36|12.50
Bram|52|-1.25
Cora|7|100
--- file qb.ini
COMMAND
--- stdin
USE people
SET TALK OFF
age = 1000
k = 2
SUM age, bal TO a, b
? a, b
SUM k, age TO a, b
? a, b
AVERAGE bal FOR name = "Bra" TO a
? a
SET EXACT ON
COUNT FOR name = "Bra" TO n
? n
COUNT FOR name = "Bram      " TO n
? n
COUNT FOR 40 > age TO n
? n
COUNT FOR k = 2 TO n
? n
COUNT FOR age = "x" TO n
SUM name\n
--- status 1
--- expect

. USE people

. SET TALK OFF

. age = 1000

. k = 2

. SUM age, bal TO a, b

. ? a, b

        95\t      111.25
. SUM k, age TO a, b

. ? a, b

         6\t        95
. AVERAGE bal FOR name = "Bra" TO a

. ? a

       -1.25
. SET EXACT ON

. COUNT FOR name = "Bra" TO n

. ? n

         0
. COUNT FOR name = "Bram      " TO n

. ? n

         1
. COUNT FOR 40 > age TO n

. ? n

         2
. COUNT FOR k = 2 TO n

. ? n

         3
. COUNT FOR age = "x" TO n

Error: Incompatible data types
. SUM name

Error: Incompatible data types
. 
