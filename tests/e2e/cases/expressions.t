# Expressions end to end: literal widths and the width and decimals rules of
# arithmetic (shown by the default display), string subtraction, date
# arithmetic with blank dates, comparisons under EXACT, $ on strings and
# arrays, floating-point and run-time errors by code (ON ERROR prints
# RADIX(ERROR(), 16, 4)), and every compile error at the dot prompt.

=== numbers: literal widths, arithmetic widths and decimals, SET DECIMALS
--- file p.prg
? 1+2*3, 2**3**2, -2^2, 0 ** 0, 2 ** 0.5
? 123.45, 1.5E3, 15E-2, 007, .5, 1=1.AND..T., 2=3.OR..T.
SET DECIMALS TO 2
? 10 / 4, 10 * 0.5, 1 + 2.25, 7 - 10, 123 - 4, -5
SET DECIMALS TO 5
? 10 / 4, 10 * 0.5
x = 12
y = 123456789012
? x, x * 1.5, y
--- expect

   7\t     64.00\t        4.00\t        1.00\t        1.41
123.45\t1500\t0.15\t  7\t0.5\t.T.\t.T.
  2.50\t  5.0\t  3.25\t -3\t 119\t-5
  2.50000\t  5.0
        12\t         18.0\t123456789012

=== strings and dates: subtraction moves blanks, blank-date arithmetic
--- file p.prg
? "[" + ('abc  ' - 'de') + "]", "[" + ('   ' - 'x') + "]", "[" + ('a' + '') + "]", LEN('ab  ' - 'c' + 'd ')
? [It's], 'say "hi"', [a] + "b" + 'c'
b = CTOD('0/0/0')
d = CTOD('06/15/88')
? b + 1 - b, b + 1 = b, d - b, (b - 1) - b, d - 1 - (d - 31)
? DATE() - CTOD('01/01/80'), DTOC(d + 10), STR(DATE() - d)
--- env QB_CLOCK=2026-01-02T03:04:05
--- expect

[abcde  ]\t[x   ]\t[a]\t         7
It's\tsay "hi"\tabc
         1\t.F.\t    726333\t        -1\t        30
     16803\t06/25/88\t     13715

=== comparisons: blank dates, the number tolerance, EXACT off and on, $
--- file p.prg
b = CTOD('0/0/0')
d = CTOD('06/15/88')
? b = b, b < b, b > b, b <> b
? b = d, b < d, b > d, b <> d, b # d
? 0.1 + 0.2 = 0.3, 1 = 1.00000000000001, 1 = 1.0000000000001, 1 = 1.000000000001
? 'ABCD' = 'AB', 'AB' = 'ABCD', '' = 'ABC', 'ABC' = '', 'AB' < 'AB ', 'ABCD' == 'AB', 'AB' # 'ABC'
SET EXACT ON
? 'ABCD' = 'AB', 'AB' = 'ABCD', '' = 'ABC', 'ABC' = '', 'AB' < 'AB ', 'AB' = 'AB', 'AB' # 'ABC'
? 'AB' $ 'XABY', '' $ 'X', 'ABC' $ 'AB'
PUBLIC a[3]
a[2] = 3
a[3] = d
? 3 $ a, 4 $ a, .F. $ a, '3' $ a, d $ a, b $ a
--- expect

.T.\t.T.\t.T.\t.T.
.F.\t.F.\t.F.\t.F.\t.F.
.T.\t.T.\t.F.\t.F.
.T.\t.F.\t.F.\t.T.\t.T.\t.F.\t.T.
.F.\t.F.\t.F.\t.F.\t.T.\t.T.\t.T.
.T.\t.T.\t.F.
.T.\t.F.\t.T.\t.F.\t.T.\t.F.

=== run-time errors: floating point, dates, comparison, alias; EVAL and TYPE
--- file p.prg
ON ERROR ? "error " + RADIX(ERROR(), 16, 4) + " " + MESSAGE()
d = DATE()
t = .T.
? 1 / 0
? 0 / 0
? 1E300 * 1E300
? 10 ^ 400
? (-8) ^ (1/3)
? 1 - d
? d + d
? t = t
? t - 1
? x->y->z
? EVAL('1 +')
? EVAL('2 ** 3 ** 2 ignored'), TYPE('d + 1'), TYPE('1 +')
--- expect

error 601d Divide by zero
error 601e Invalid binary number
error 6020 Result overflow
error 6020 Result overflow
error 6039 Math argument range error
error 4004 Invalid operation for date
error 4004 Invalid operation for date
error 4003 Illegal comparsion
error 4002 Incompatible data types
error 4014 Illegal alternate area reference
error 4008 Missing operand
     64.00\tD\tU

=== compile errors at the dot prompt, the 32nd parenthesis, abbreviations
--- file qb.ini
COMMAND
--- stdin
? 1 + "a"
INPUT TO v
a b
INPUT TO v
1 # ~
? 1 +
? ()
? STUFF("a",1,2,"b",5)
? SUBSTR("a")
? 1(2)
? 1)
? 1 .NOT. 2
? * 2
? 1[2]
? (1]
? 1]
PUBLIC q[2]
? q[1,2,3,4,5,6,7,8]
? q[1
? (1
? "abc
? [abc
? ((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))
? (((((((((((((((((((((((((((((((1)))))))))))))))))))))))))))))))
? subs("abc",2) + subst("abc",3)
q[1] = "e"
? sub(1)
PUBLIC sub[1]
sub[1] = "el"
? sub(1), [abc], q[1]\n
--- expect

. ? 1 + "a"

Error: Incompatible data types
. INPUT TO v
a b

Error: Too many operands
. INPUT TO v
1 # ~

Error: Illegal character
. ? 1 +

Error: Missing operand
. ? ()

Error: Missing operand
. ? STUFF("a",1,2,"b",5)

Error: Too many function arguments
. ? SUBSTR("a")

Error: Function argument missing
. ? 1(2)

Error: Invalid function call
. ? 1)

Error: Extra right parenthesis
. ? 1 .NOT. 2

Error: Misplaced operator - unary only
. ? * 2

Error: Misplaced operator - not unary
. ? 1[2]

Error: Invalid array reference
. ? (1]

Error: Mismatched parenthesis or brackets
. ? 1]

Error: Extra right bracket
. PUBLIC q[2]

. ? q[1,2,3,4,5,6,7,8]

Error: Too many array dimensions
. ? q[1

Error: Unbalanced square brackets
. ? (1

Error: Unbalanced parentheses
. ? "abc

Error: Unterminated string constant
. ? [abc

Error: Unterminated string constant
. ? ((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))

Error: Expression is too complex
. ? (((((((((((((((((((((((((((((((1)))))))))))))))))))))))))))))))

1
. ? subs("abc",2) + subst("abc",3)

bcc
. q[1] = "e"

. ? sub(1)

Error: Memory variable not found, SUB
. PUBLIC sub[1]

. sub[1] = "el"

. ? sub(1), [abc], q[1]

el\tabc\te
. 
--- status 1
