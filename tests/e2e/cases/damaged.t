# Damaged binary programs: a missing slot, a deferred line without its
# text, a bad literal in a skipped branch under ON ERROR.  Each raises an
# error the program can see; none crashes or loops.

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
