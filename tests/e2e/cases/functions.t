# Built-in functions through the real compiler and evaluator: results with
# their default display (which shows width and decimals), errors by code
# (ON ERROR prints RADIX(ERROR(), 16, 4)), and the state functions fed by
# programs, the FILE command, the keyboard and the command loops.

=== dates: day and month names, parts, CTOD's order and 1900 rule, blank dates
--- file p.prg
d = CTOD('01/01/2000')
? CDOW(d), DOW(d), CMONTH(d), DAY(d), MONTH(d), YEAR(d)
b = CTOD('  0/0/0')
? CDOW(b), CMONTH(b), DAY(b), MONTH(b), YEAR(b), DOW(b), "[" + DTOC(b) + "]"
? DTOC(CTOD('1/2/88')), CTOD('01/02/1988') = CTOD('1/2/88'), YEAR(CTOD('1/2/88'))
? CTOD('13/45/88'), YEAR(CTOD('1/2/0')), YEAR(CTOD('0/2/88')), CTOD(' 12/ 31/ 2099')
SET CENTURY ON
? DTOC(CTOD('6/15/88')), LEN(DTOC(d))
ON ERROR ? "error " + RADIX(ERROR(), 16, 4) + " " + MESSAGE()
? CTOD('')
? CTOD('  /  /  ')
? CTOD('1/2')
--- expect

Saturday	         7	January	         1	         1	      2000
Unknown	Unknown	         0	         0	         0	         0	[  /  /  ]
01/02/88	.T.	      1988
02/14/89	      1900	        87	12/31/99
06/15/1988	        10
error 4013 Invalid format for date
error 4013 Invalid format for date
error 4013 Invalid format for date

=== strings: substrings, STUFF, LEFT, RIGHT, REPLICATE, AT, classifiers
--- file p.prg
? "[" + SUBSTR('ABCDEF', 3) + "][" + SUBSTR('ABCDEF', 3, 2) + "][" + SUBSTR('ABC', 5) + "][" + SUBSTR('ABC', 2, -1) + "][" + SUBSTR('ABC', 2, 9) + "]"
? "[" + STUFF('ABCDEF', 3, 2, 'xyz') + "][" + STUFF('AB', 9, 1, 'x') + "][" + STUFF('ABC', 0, 1, '') + "][" + STUFF('ABC', 2, 99, '-') + "]"
? "[" + LEFT('ABC', 0) + "][" + LEFT('ABC', 2) + "][" + RIGHT('ABC', 5) + "][" + RIGHT('ABC', 0) + "][" + REPLICATE('ab', 3) + "][" + REPLICATE('ab', 0) + "]"
PUBLIC a[3]
a[1] = 5
a[2] = 2
a[3] = 2
? AT('C', 'ABCABC'), AT('', 'ABC'), AT(2, a), AT(7, a), AT('2', a), LEN(a), LEN('abc')
? ASC('A'), ASC(CHR(200)), ASC(''), LEN(CHR(0)), CHR(321), SPAN('aabcx', 'cba')
? "[" + LTRIM(' ' + CHR(9) + 'ab ') + "][" + RTRIM(' ab ' + CHR(9)) + "][" + TRIM('x  ') + "][" + SPACE(2) + "]", UPPER('aBz1'), LOWER('AbZ@')
? ISALPHA('a1'), ISALPHA('1a'), ISDIGIT('7x'), ISLOWER('aB'), ISUPPER('aB'), ISUPPER('')
? TRANSFORM(1234.5, '9,999.99'), TRANSFORM('abcd', '@R !X-X'), SUBS('ABC', 2), subst('ABC', 2), TRAN(-5, '@( 999')
ON ERROR ? "error " + RADIX(ERROR(), 16, 4) + " " + MESSAGE()
? SUBSTR('ABC', 0)
? AT(1, 'ABC')
? REPLICATE('ab', -1)
? SPACE(-1)
? REPLICATE('abc', 20000)
--- expect

[CDEF][CD][][][BC]
[ABxyzEF][ABx][BC][A-]
[][AB][ABC][][ababab][]
         3	         4	         2	         0	         0	         3	         3
        65	       -56	         0	         1	A	         4
[ab ][ ab][x][  ]	ABZ1	abz@
.T.	.F.	.T.	.T.	.F.	.F.
1,234.50	Ab-c	BC	BC	(  5)
error 4047 Function argument is out of range
error 4002 Incompatible data types
error 401d Not enough temporary space for this operation
error 401d Not enough temporary space for this operation
error 401d Not enough temporary space for this operation

=== numbers: ROUND's halves, INT, widths and decimals, SET DECIMALS and SET FIXED
--- file p.prg
? ROUND(2.5, 0), ROUND(1.25, 1), ROUND(-2.5, 0), ROUND(-2.6, 0), ROUND(1234, -2), INT(-2.7), INT(7.25)
? ABS(-2.50), MAX(1, 2.5), MAX(2, 2.0), MIN(1.5, 2), MOD(7, 3), MOD(-7, 3), MOD(7.5, 2)
? VAL('123.45'), VAL('  -1.5E3x'), VAL('15E-2'), VAL('12abc'), VAL('abc')
? LOG(10), SQRT(2), EXP(0), LEN(STR(LOG(10)))
SET DECIMALS TO 4
? LOG(10), SQRT(16), EXP(1)
? "[" + STR(12) + "][" + STR(3.14159, 8, 2) + "][" + STR(-2.5, 3, 1) + "][" + STR(1234567, 3) + "]"
SET FIXED ON
? "[" + STR(2.5) + "][" + STR(2.5, 6, 1) + "]"
SET FIXED OFF
? "[" + RADIX(255) + "][" + RADIX(5, 2, 4) + "][" + RADIX(-1) + "][" + RADIX(-5, 10, 4) + "][" + RADIX(255, 2, 4) + "][" + RADIX(30, 31, 1) + "]"
ON ERROR ? "error " + RADIX(ERROR(), 16, 4) + " " + MESSAGE()
? LOG(0)
? SQRT(-1)
? RADIX(5, 1)
? RADIX(5, 32)
? EXP(1000)
--- expect

3.0	1.30	-2.0	-3.0	1200	 -2	  7
2.50	2.5	2	1.5	1	-1	1.5
123.45	-1500	0.15	12	         0
        2.30	        1.41	1.00	        10
        2.3026	        4.0000	2.7183
[        12][    3.14][-2.5][1234567]
[       2.5000][   2.5000]
[        ff][ 101][      ffff][  -5][11111111][u]
error 4045 LOG attempted with zero or negative argument
error 4046 SQRT attempted with negative argument
error 4047 Function argument is out of range
error 4047 Function argument is out of range
error 6020 Result overflow

=== TYPE, EVAL in partial mode, IIF returning a name, abbreviations, unimplemented functions
--- file p.prg
PUBLIC arr[2]
s = 'x'
? TYPE('1+'), TYPE('DATE()'), TYPE('undefined_name'), TYPE('s'), TYPE('arr'), TYPE('1 = 1'), TYPE('SQRT(-1)'), TYPE('FKMAX()')
? EVAL('1 + 2'), EVAL('2 * 3 is ignored'), EVAL('s') + 'y', EVAL('UPPER(s)') + TYPE('s')
? IIF(.T., s, nosuch) + 'y', IIF(1 > 2, 'p', 'q'), TYPE('IIF(.T., s, nosuch)')
STORE IIF(.F., nosuch, s) TO t
? t, SUBS('ABC', 2)
ON ERROR ? "error " + RADIX(ERROR(), 16, 4) + " " + MESSAGE()
? FKMAX()
? DISKSPACE()
? FKLABEL(1)
? PCOL()
? PROW()
? IIF(.F., s, nosuch) + 'y'
? EVAL('1 +')
--- expect

U	D	U	C	A	L	U	U
 3	  6	xy	XC
xy	q	C
x	BC
error 4010 Unimplemented function
error 4010 Unimplemented function
error 4010 Unimplemented function
error 4010 Unimplemented function
error 4010 Unimplemented function
error 4001 Memory variable not found
error 4008 Missing operand

=== argument count and type errors come from the compiler: the INKEY before them never runs
--- file p.prg
ON ERROR ? "error " + RADIX(ERROR(), 16, 4) + " " + MESSAGE()
? RAWKEY()
? INKEY() + LEN(SUBSTR('a'))
? INKEY() + ABS(1, 2)
? INKEY() + LEN(UPPER(1))
? INKEY(), INKEY()
? INKEY() + LEN(SUBSTR('a', 0))
? INKEY()
--- stdin
jkmn
--- expect

       106
error 400a Function argument missing
error 4009 Too many function arguments
error 4002 Incompatible data types
       107	       109
error 4047 Function argument is out of range
         0

=== the clock under QB_CLOCK, VERSION, the shape of OS(), MEMORY()
--- env QB_CLOCK=2000-01-01T23:59:58
--- file p.prg
? DATE(), TIME(), CDOW(DATE()), LEN(TIME())
? VERSION(), LEN(VERSION())
o = OS()
? LEFT(o, 6), ISDIGIT(SUBSTR(o, 7)), SUBSTR(o, LEN(o) - 2, 1), ISDIGIT(RIGHT(o, 2)), ISDIGIT(SUBSTR(RIGHT(o, 2), 2))
? TYPE('MEMORY()'), MEMORY() > 1000, MEMORY() < 65536, LEN(STR(MEMORY()))
? ISCOLOR(), ISRESIDENT()
--- expect

01/01/00	23:59:58	Saturday	         8
Quillbarrow V1.2	        16
Linux 	.T.	.	.T.	.T.
N	.T.	.T.	        10
.T.	.F.

=== GETENV upper-cases the name; FILE searches SET PATH and wants a regular file
--- env QB_TEST_VAR=some value
--- file p.prg
? GETENV('qb_test_var') + "|", GETENV('QB_TEST_VAR') + "|", GETENV('QB_NO_SUCH_VARIABLE') + "|"
? FILE('p.prg'), FILE('P.PRG'), FILE('sub'), FILE('data.txt'), FILE('nosuch.txt'), FILE('/dev/null')
SET PATH TO sub
? FILE('data.txt'), FILE('DATA.TXT'), FILE('inner')
--- file sub/data.txt
x
--- file sub/inner/y.txt
y
--- expect

some value|	some value|	|
.T.	.T.	.F.	.F.	.F.	.F.
.T.	.T.	.F.

=== PROCNAME, PROCLINE and PROCLEVEL in programs; ERROR and MESSAGE in ON ERROR
--- file p.prg
? PROCNAME(), PROCLINE(), PROCLEVEL()
DO sub
ON ERROR DO handler
x = nosuch
? "back", ERROR(), "[" + MESSAGE() + "]"
--- file sub.prg
* a comment line

? PROCNAME(), ;
  PROCLINE(), PROCLEVEL()
--- file handler.prg
? "in handler", RADIX(ERROR(), 16, 4), MESSAGE(), PROCNAME(), PROCLEVEL()
--- expect

p.prg	         1	         1
sub	         4	         2
in handler	4001	Memory variable not found	handler	         2
back	     16385	[Memory variable not found]

=== FEOF follows the FILE command's slots
--- file p.prg
? FEOF(1), FEOF(0), FEOF(11)
FILE #3 OPEN "in.txt"
? FEOF(3)
FILE #3 READ LINE x
? x, FEOF(3)
FILE #3 READ LINE x
? x, FEOF(3)
FILE #3 CLOSE
? FEOF(3)
--- file in.txt
one
two
--- expect

.F.	.F.	.F.
.F.
one	.F.
two	.T.
.F.

=== the table and window functions with no table open, in the Command window
--- file p.prg
? "x"
? COL(), ROW()
? WCOL(), WROW(), WWIDTH(), WHEIGHT(), WINDOW()
? RECNO(), RECCOUNT(), RECSIZE(), BOF(), EOF(), DELETED(), FOUND(), SCOPE()
? "[" + DBF() + FIELD(1) + KEYEXP() + KEYEXP(1) + NDX() + NDX(2) + "]", LUPDATE(), TYPE('LUPDATE()'), LASTKEY(), READKEY()
--- expect

x
         1	         1
         0	         5	        68	         6	Command
         0	         0	         0	.F.	.F.	.F.	.F.	.F.
[]	  /  /  	D	         0	         0

=== INKEY and RAWKEY read typed-ahead keys; INKEY maps extended keys; CMDLEVEL counts command loops
--- file qb.ini
SET ESCAPE OFF
COMMAND
--- stdin
? INKEY(), INKEY()
ab? RAWKEY(), INKEY(), INKEY()
Z\e\eOP? INKEY()
\eOA? CMDLEVEL()
SUSPEND
? CMDLEVEL()
RESUME
? CMDLEVEL()\n
--- expect

. ? INKEY(), INKEY()

        97	        98
. ? RAWKEY(), INKEY(), INKEY()

        90	        27	        28
. ? INKEY()

         5
. ? CMDLEVEL()

         1
. SUSPEND

. ? CMDLEVEL()

         2
. RESUME

. ? CMDLEVEL()

         1
. 

=== RAWKEY reading Esc with SET ESCAPE ON interrupts
--- file qb.ini
COMMAND
--- stdin
? INKEY(), RAWKEY()
x\e
--- expect

. ? INKEY(), RAWKEY()

*** INTERRUPTED ***
. 
--- status 1
