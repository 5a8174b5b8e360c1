# Robustness: damaged binary programs (a missing slot, a deferred line
# without its text, a bad literal in a skipped branch under ON ERROR) raise
# errors the program can see and never crash or loop; QUIT keeps the swap
# file a suspended program pages through.

=== damaged compiled code raises errors and the run goes on
--- copy bad_slot.qbb
--- copy bad_macro.qbb
--- copy bad_skip.qbb
--- file p.prg
ON ERROR ?? "[" + LTRIM(STR(ERROR())) + "]"
DO bad_slot.qbb
DO bad_macro.qbb
DO bad_skip.qbb
?? "done"
--- expect
[24579][16417][16417][16417][16417]done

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
