# Full-screen forms: @ ... GET, READ [SAVE], CLEAR GETS, READKEY() and
# LASTKEY(), driven by key files.  Enter is \r (LF is Ctrl-J, "down").
# Most cases turn the bell off so that refused keys do not wait for tones.

=== READ with no GETs returns at once with exit value 16
--- file p.prg
READ
? READKEY(), LASTKEY()
--- expect

        16\t         0

=== template 9 refuses letters and takes digits, "+", "-", "." and space
# "a" and "b" are refused; the rest fill six of the seven positions, Enter
# stores all seven.
--- file p.prg
SET BELL OFF
c = SPACE(7)
@ 1, 1 GET c PICTURE "9999999"
READ
? "[" + c + "]", READKEY(), LASTKEY()
--- stdin
a1b+-. 2\r
--- expect
              1+-. 21+-. 2 1+-. 2 
[1+-. 2 ]\t       271\t        13

=== AA refuses digits but takes a space, !! and @! upper-case letters
--- file p.prg
SET BELL OFF
a = "----"
b = "---"
c = "----"
@ 1, 1 GET a PICTURE "AAAA"
@ 2, 1 GET b PICTURE "!!!"
@ 3, 1 GET c PICTURE "@! XXXX"
READ
? "[" + a + "][" + b + "][" + c + "]"
--- stdin
1a 2b\rxy\rq1z\r
--- expect
---------------a ba b----XYXY-----Q1ZQ1Z-Q1Z-
[a b-][XY-][Q1Z-]

=== "/" at the month position of a date stores what was typed and moves past the next "/"
# Today is 2 January 2026: "3/" keeps the day and year of today, then the
# day is typed over.
--- env QB_CLOCK=2026-01-02T03:04:05
--- file p.prg
SET BELL OFF
SET CENTURY ON
d = CTOD("06/15/1988")
@ 1, 1 GET d
READ
? DTOC(d), READKEY()
--- stdin
3/20\r
--- expect
06/15/198806/15/1988303/02/202620/03/20/202603/20/2026
03/20/2026\t       271

=== 02/30/87 is refused and stays in the field; Esc interrupts READ and keeps the GETs
# The refused date leaves the variable alone and the typed text on screen;
# after Esc the next READ loads the field again and a valid date is stored.
--- file qb.ini
COMMAND
--- stdin
SET BELL OFF\nd = CTOD("01/01/90")\n@ 1, 1 GET d\nREAD\n023087\r\e? DTOC(d)\nREAD\n0228\r? DTOC(d), READKEY()\n
--- expect

. SET BELL OFF

. d = CTOD("01/01/90")

. @ 1, 1 GET d
01/01/90
. READ
01/01/9002/30/87
*** INTERRUPTED ***
. ? DTOC(d)

01/01/90
. READ
01/01/9002/28/02/28/9002/28/90
. ? DTOC(d), READKEY()

02/28/90\t       271
. 
--- status 1

=== a numeric GET skips the "." of its template; "." stores the integer part and jumps past it
--- file p.prg
SET BELL OFF
n = 0
m = 0
@ 1, 1 GET n PICTURE "999.99"
@ 2, 1 GET m PICTURE "999.99"
READ
? n, m, READKEY()
--- stdin
1234512.5\r
--- expect
  0.00  0.00  0.00123.45123.45  0.0012 12.005 12.50 12.50 12.50
      123.45\t       12.50\t       271

=== a numeric GET without PICTURE gets a generated template; Enter keeps what stands before the cursor
# n (width 12, 2 decimals) gets 999999999.99; in k, "9" over the first digit
# and Enter keep "9" alone, not 923.45.
--- file p.prg
SET BELL OFF
n = 1.25
k = 123.45
@ 1, 1 GET n
@ 2, 1 GET k PICTURE "999.99"
READ
? n, k
--- stdin
7.5\r9\r
--- expect
        1.25123.45        1.257        7.005        7.50        7.50123.459  9.00  9.00  9.00
        7.50\t        9.00

=== VALID is not evaluated for an unchanged field, and holds a changed one in place
# "nosuch" does not exist: evaluating it would raise an error.  "bad" fails
# the condition, so the field is typed again.
--- file p.prg
SET BELL OFF
a = "abc"
b = "---"
@ 1, 1 GET a VALID nosuch
@ 2, 1 GET b VALID b <> "bad"
READ
? a, b, READKEY()
--- stdin
\rbad\rxyz\r
--- expect
abc---abc---badbadbadxyzxyzxyz
abc\txyz\t       271

=== Up in the first GET and Down in the last end READ with 4 and 5, plus 256 after a change
--- file p.prg
SET BELL OFF
a = "xx"
b = "yy"
i = 0
DO WHILE i < 4
@ 1, 1 GET a
@ 2, 1 GET b
READ
?? STR(READKEY(), 5) + STR(LASTKEY(), 4)
i = i + 1
ENDDO
? a, b
--- stdin
\e[A\e[B\e[Bq\e[A\e[Bz\e[B
--- expect
xxyyxx    4   5xxyyxxyy    5  24xxyyxxqqxqx  260   5qxyyqxyyzzyzy  261  24
qx\tzy

=== every other key with a class ends READ with that class
# PgUp, PgDn, Ctrl-End, Ctrl-Home, F1, Ctrl-W, Ctrl-Left, Ctrl-Right,
# Ctrl-U, Ctrl-N, Ctrl-Q, and Esc with SET ESCAPE OFF.
--- file p.prg
SET ESCAPE OFF
a = "abc"
i = 0
DO WHILE i < 12
@ 1, 1 GET a
READ
?? STR(READKEY(), 4) + STR(LASTKEY(), 4)
i = i + 1
ENDDO
--- stdin
\e[5~\e[6~\e[1;5F\e[1;5H\eOP\x17\e[1;5D\e[1;5C\x15\x0e\x11\e
--- expect
abcabc   6  18abcabc   7   3abcabc  14  23abcabc  33  29abcabc  36  28abcabc  14  23abcabc   8  26abcabc   9   2abcabc  10  21abcabc  11  14abcabc  12  17abcabc  12  27

=== editing keys inside a field: End and Home by words, Ins, Del, BS, Left and Right
--- file p.prg
SET BELL OFF
a = "one two   "
@ 1, 1 GET a
READ
? "[" + a + "]"
--- stdin
\e[F\e[2~X\e[2~\e[H\e[3~\e[C\e[C\x08\r
--- expect
one two   one two   Xtwo  two   o    one to    one to    
[one to    ]

=== READ SAVE keeps the GETs for the next READ; READ releases them
--- file p.prg
SET BELL OFF
a = "abc"
@ 1, 1 GET a
READ SAVE
READ
READ
? a, READKEY()
--- stdin
x\ry\r
--- expect
abcabcxxbcxbcxbcyybcybc
ybc\t        16

=== @ SAY ... GET places the GET one column after the SAY text
--- file p.prg
SET BELL OFF
a = "abc"
@ 2, 3 SAY "Name:" GET a
@ 3, 3 GET a PICTURE "!!!"
--- expect
Name:abcABC
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║                                                                    ║
║                                                                    ║
║   Name: abc                                                        ║
║   ABC                                                              ║
║                                                                    ║
║                                                                    ║
╚══════════════════════════════════════════════════════════════[Over]╝

=== READ, @ GET and CLEAR GETS while READ is active are refused; too long a field
# F2, F3 and F4 run their commands during READ; each error ends READ and
# keeps the GETs.  A field that grew past 511 characters fails at READ; one
# that long from the start fails at @ GET.
--- file qb.ini
SET KEY -1 TO "READ"
SET KEY -2 TO "@ 5, 5 GET a"
SET KEY -3 TO "CLEAR GETS"
COMMAND
--- stdin
a = "abc"\n@ 1, 1 GET a\nREAD\n\eOQREAD\n\eORREAD\n\eOSREAD\n\r? READKEY()\nb = "x"\n@ 2, 1 GET b\nb = REPLICATE("x", 600)\nREAD\n@ 3, 1 GET b\nCLEAR GETS\nREAD\n? READKEY()\n
--- expect

. a = "abc"

. @ 1, 1 GET a
abc
. READ
abc
Error: READ executed while already active
. READ
abc
Error: AT-GET executed while READ active
. READ
abc
Error: CLEAR GETS executed while READ active
. READ
abc
. ? READKEY()

        15
. b = "x"

. @ 2, 1 GET b
x
. b = REPLICATE("x", 600)

. READ

Error: Data length too large for READ
. @ 3, 1 GET b

Error: Data length too large for READ
. CLEAR GETS

. READ

. ? READKEY()

        16
. 
--- status 1

=== a GET on an unknown variable, an array or a negative position is refused
--- file qb.ini
COMMAND
--- stdin
PUBLIC x(2)\n@ 1, 1 GET nosuch\n@ 1, 1 GET x\n@ -1, 1 GET x\n
--- expect

. PUBLIC x(2)

. @ 1, 1 GET nosuch

Error: Memory variable not found, NOSUCH
. @ 1, 1 GET x

Error: Incompatible data types
. @ -1, 1 GET x

Error: Invalid row or column position
. 
--- status 1

=== @ 5, 10 CLEAR TO 7, 20 blanks 3 x 11 cells; @ 5, 10 TO 7, 20 DOUBLE frames them
--- file p.prg
SET WINDOW SIZE 12, 40
i = 0
DO WHILE i < 10
? REPLICATE("#", 38)
i = i + 1
ENDDO
@ 5, 10 CLEAR TO 7, 20
@ 6, 11 SAY "kept"
@ 5, 10 TO 7, 20 DOUBLE
--- expect

######################################
######################################
######################################
######################################
######################################
######################################
######################################
######################################
######################################
######################################kept
--- screen





╔═[Command]════════════════════════════╗
║######################################║
║######################################║
║######################################║
║######################################║
║######################################║
║##########╔═════════╗#################║
║##########║kept     ║#################║
║##########╚═════════╝#################║
║######################################║
║######################################║
╚════════════════════════════════[Over]╝

=== a form of all four types filled in from a key file
--- file p.prg
SET BELL OFF
SET CENTURY ON
name = SPACE(10)
qty = 0
price = 0.00
when = CTOD("01/01/2000")
paid = .F.
@ 1, 1 SAY "Name " GET name PICTURE "@! XXXXXXXXXX"
@ 2, 1 SAY "Qty  " GET qty PICTURE "999"
@ 3, 1 SAY "Price" GET price
@ 4, 1 SAY "Date " GET when
@ 5, 1 SAY "Paid " GET paid PICTURE "Y"
READ
? "[" + name + "]", qty, price, DTOC(when), paid, READKEY(), LASTKEY()
--- stdin
smith\r42\r7.5\r12252024y
--- expect
Name           Qty    0Price        0.00Date 01/01/2000Paid N          SMITHSMITH       042 42 42        0.007        7.005        7.50        7.5001/01/200012/25/202412/25/2024NyYY
[SMITH     ]\t        42\t        7.50\t12/25/2024\t.T.\t       271\t       121
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║ Name  SMITH                                                        ║
║ Qty    42                                                          ║
║ Price         7.50                                                 ║
║ Date  12/25/2024                                                   ║
║ Paid  Y                                                            ║
║[SMITH     ]            42              7.50    12/25/2024      .T. ║
╚══════════════════════════════════════════════════════════════[Over]╝
