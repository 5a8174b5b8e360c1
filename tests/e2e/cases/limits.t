# Limits on lines, names, paths, nesting and pictures: each refused with
# a clear error at its limit, never cut and run in parts.

=== a program line longer than 511 characters is refused whole; its tail never runs
--- file qb.ini
* ccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc? 42
? "after"
--- status 1
--- expect
Error: String too long
Error in qb.ini, line number 1
Change command; ESC to cancel; F1 to ignore

> * ccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc

=== a string literal past the line limit
--- file qb.ini
? "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss"
? "after"
--- status 1
--- expect
Error: String too long
Error in qb.ini, line number 1
Change command; ESC to cancel; F1 to ignore

> ? "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss

=== a line of exactly 511 characters still fits
--- file qb.ini
? "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"                                                                                                                                                                                                               
? "after"
--- expect

eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee
after

=== continuation lines beyond the limit are dropped with the line
--- file qb.ini
? 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1 ;
 + 1
? "after"
--- status 1
--- expect
Error: String too long
Error in qb.ini, line number 302
Change command; ESC to cancel; F1 to ignore

> ? 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  + 1  

=== COMPILE refuses the long line in the compiled program, not the lines after it
--- file p.prg
* ccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc? 42
? "after"
--- file qb.ini
COMPILE p
DO p.qbb
--- status 1
--- expect
Error: String too long
Error in qb.ini, line number 2
Change command; ESC to cancel; F1 to ignore

> DO p.qbb

=== limit: a DO name over 79 characters
--- file qb.ini
DO pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
? "after"
--- status 1
--- expect
Error: No such file or directory, ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
Error in qb.ini, line number 1
Change command; ESC to cancel; F1 to ignore

> DO pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp

=== limit: a COMPILE name over 127 characters
--- file qb.ini
COMPILE qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq
? "after"
--- status 1
--- expect
Error: No such file or directory, qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq
Error in qb.ini, line number 1
Change command; ESC to cancel; F1 to ignore

> COMPILE qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq

=== limit: a FILE name over the path limit
--- file qb.ini
FILE OPEN NEW "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
? "after"
--- status 1
--- expect
Error: No such file or directory, fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
Error in qb.ini, line number 1
Change command; ESC to cancel; F1 to ignore

> FILE OPEN NEW "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"

=== limit: function calls nested past the expression limit
--- file qb.ini
? LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN("x"))))))))))))))))))))))))))))))))))))))))
? "after"
--- status 1
--- expect
Error: Expression is too complex
Error in qb.ini, line number 1
Change command; ESC to cancel; F1 to ignore

> ? LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN(LEN("x"))))))))))))))))))))))))))))))))))))))))

=== limit: more than 7 array dimensions
--- file qb.ini
PUBLIC a[2,2,2,2,2,2,2,2]
? "after"
--- status 1
--- expect
Error: Too many array dimensions
Error in qb.ini, line number 1
Change command; ESC to cancel; F1 to ignore

> PUBLIC a[2,2,2,2,2,2,2,2]

=== limit: a picture result over the string limit
--- file qb.ini
? TRANSFORM(1, REPLICATE("9", 600))
? "after"
--- status 1
--- expect
Error: String too long
Error in qb.ini, line number 1
Change command; ESC to cancel; F1 to ignore

> ? TRANSFORM(1, REPLICATE("9", 600))

=== limit: a macro expansion over the line limit
--- file qb.ini
x = REPLICATE("y", 300)
? &x + &x
? "after"
--- status 1
--- expect
Error: String too long
Error in qb.ini, line number 2
Change command; ESC to cancel; F1 to ignore

> ? &x + &x

=== limit: a long memory variable name is kept whole, not cut
--- file qb.ini
abcdefghijklmnop = 5
? abcdefghij
? "after"
--- status 1
--- expect
Error: Memory variable not found, ABCDEFGHIJ
Error in qb.ini, line number 2
Change command; ESC to cancel; F1 to ignore

> ? abcdefghij

=== program nesting: a program that calls itself stops at the nesting limit
--- file qb.ini
n = 0
DO r
? n
--- file r.prg
n = n + 1
DO r
--- status 1
--- expect
Error: Too many nested operations
Error in r, line number 2
Change command; ESC to cancel; F1 to ignore

> DO r
