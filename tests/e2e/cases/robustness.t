# Robustness: damaged binary programs (a missing slot, a deferred line
# without its text, a bad literal in a skipped branch under ON ERROR, a list
# without its end) raise errors the program can see and never crash or loop;
# QUIT keeps the swap file a suspended program pages through.
#
# The damaged programs are compiled from the small sources below and then
# patched; offsets count from the start of the .qbb file, whose code begins
# at offset 8 (after the signature, version, DCODE signature and length).

=== damaged compiled code raises errors and the run goes on
--- file bad_slot.prg
X = 1
--- file bad_macro.prg
&x
--- file bad_skip.prg
IF .F.
?? "abc"
ENDIF
?? "end"
--- file bad_set.prg
SET INTBUFFER TO "hello"
--- compile bad_slot
--- compile bad_macro
--- compile bad_skip
--- compile bad_set
--- patch bad_slot.qbb 15 0x33 0x15 the assignment's SLOT 1 mark (its target X) becomes NULL: a missing slot
--- patch bad_macro.qbb 9 0x13 0x15 the macro line's SLOT 0 mark (its text) becomes NULL: a deferred line without text
--- patch bad_skip.qbb 25 0x04 0xff the skipped "abc" literal's length word 0x0004 ...
--- patch bad_skip.qbb 26 0x00 0x7f ... becomes 0x7fff, far past the end of the code
--- patch bad_set.qbb 9 0x13 0x15 SET INTBUFFER's SLOT 0 mark (its text) becomes NULL: no text
--- file p.prg
ON ERROR ?? "[" + LTRIM(STR(ERROR())) + "]"
DO bad_slot.qbb
DO bad_macro.qbb
DO bad_skip.qbb
DO bad_set.qbb
?? "done"
--- expect
[24579][16417][16417][16417][16417][16417]done

=== QUIT in a SUSPEND loop keeps the paged-out code of the suspended program
--- file long.prg
i = 0
DO WHILE i < 2
i = i + 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
n = 1
IF i = 1
SUSPEND
ENDIF
ENDDO
?? "ok", i
--- file p.prg
SET SWAPFILE TO "code.swp"
SET PROGBUFFERS TO 1024
DO long
--- stdin
QUIT\n
--- expect
\n. QUIT\nok\t         2

=== a list without its end reads no stale values left by an earlier program
--- file first.prg
?? "a", "b", "c", "d"
--- file nolist.prg
?? 1, 2
--- compile first
--- compile nolist
--- patch nolist.qbb 20 0x15 0x0b the list's closing NULL becomes NEG: a list that runs on above the top of the stack
--- file p.prg
ON ERROR ?? "[" + LTRIM(STR(ERROR())) + "]"
DO first.qbb
DO nolist.qbb
?? "done"
--- expect
a\tb\tc\td[16417]done
