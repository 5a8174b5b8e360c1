# ROUND and the digits of number pictures, through TRANSFORM and
# @ SAY ... PICTURE.

=== ROUND takes the floor with halves toward plus infinity, with exact powers of ten
--- file p.prg
? ROUND(-50, 0), ROUND(-0.55, 2), ROUND(-500000, 0), ROUND(-2.6, 0), ROUND(-2.5, 0), ROUND(2.5, 0)
? ROUND(50, -2), ROUND(-150, -2), ROUND(1.005, 2), ROUND(2.675, 2), ROUND(0.285, 2)
--- expect

-50	-0.55	-500000	-3.0	-2.0	3.0
100	-100	1.000	2.680	0.280

=== picture digits are cut, from the value to 15 digits, and keep their leading digit
--- file p.prg
? TRANSFORM(2.999, '9.99'), TRANSFORM(1234.567, '$$,$$9.99'), "[" + TRANSFORM(1.5, '9999') + "]"
? TRANSFORM(9.999, '9.99'), TRANSFORM(99.996, '99.99'), TRANSFORM(0.3, '9.9'), TRANSFORM(12.34, '99.99')
? TRANSFORM(0.1 + 0.2, '9.99'), TRANSFORM(4.35, '9.99'), TRANSFORM(-9.999, '@( 99.99')
@ 3, 0 SAY 9.999 PICTURE "9.99"
@ 3, 6 SAY 99.996 PICTURE "99.99"
@ 3, 13 SAY 2.999 PICTURE "@Z 9.99"
--- expect

2.99	$1,234.56	[   1]
9.99	99.99	0.3	12.34
0.30	4.35	( 9.99)9.9999.992.99
