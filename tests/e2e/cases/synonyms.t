# Command synonyms and the hooks.

=== a text synonym runs its command and ignores what follows the name
--- file p.prg
SET SYNONYM ll TO '?? "listed "'
ll
ll x y
--- expect
listed listed 

=== a program synonym takes WITH values and the rest of the line as _ARGS
--- file p.prg
SET SYNONYM go2 TO PROGRAM menu
go2 WITH 3
go2 first
--- file menu.prg
IF TYPE("_ARGS") = "C"
  ?? "[" + _ARGS + "]"
ENDIF
--- expect
[][first]

=== a synonym called with WITH receives the values as parameters
--- file p.prg
SET SYNONYM sq TO PROGRAM sq
sq WITH 7
--- file sq.prg
PARAMETERS n
?? STR(n * n, 2)
--- expect
49

=== deleting a synonym twice raises 0x6013
--- file p.prg
ON ERROR ?? STR(ERROR(), 6)
SET SYNONYM x TO "?? 1"
SET SYNONYM x TO
SET SYNONYM x TO
x
--- expect
 24595 24595

=== a resident synonym cannot be redefined by its own program
--- file p.prg
SET SYNONYM r TO PROGRAM rp RESIDENT
ON ERROR ?? STR(ERROR(), 6)
r
r
--- file rp.prg
?? "r"
SET SYNONYM r TO "?? 2"
--- expect
r 24639r 24639

=== a resident synonym run inside itself stays in use until the outer run ends
# The inner run's end must not free the code the outer run still runs.
--- file p.prg
PUBLIC depth
depth = 0
SET SYNONYM r TO PROGRAM rp RESIDENT
ON ERROR ?? STR(ERROR(), 6)
r
SET SYNONYM r TO "?? 2"
r
--- file rp.prg
depth = depth + 1
?? "<" + STR(depth, 1)
IF depth = 1
  r
ENDIF
SET SYNONYM r TO "?? 2"
?? ">"
--- expect
<1<2 24639> 24639>2

=== _PROMPT shows the time of day, and falls back to ". " after an error
--- file qb.ini
SET SYNONYM _PROMPT TO '?? TIME() + "> "'
COMMAND
--- stdin
SET SYNONYM _PROMPT TO "?? nosuch"\n? 1\n
--- expect
10:20:30> SET SYNONYM _PROMPT TO "?? nosuch"

Error: Memory variable not found, NOSUCH
(Error occurred in _prompt - prompt reset)
. ? 1

1
. 
--- status 1

=== _TRACE runs after each top-level command (the DO of qb.ini, then typed lines)
--- file qb.ini
SET SYNONYM _TRACE TO '?? "<t>"'
COMMAND
--- stdin
?? "a"\n
--- expect
<t>
. ?? "a"
a<t>
. 

=== APPEND without BLANK runs the _APPEND hook with the rest of the line
--- file p.prg
ON ERROR ?? "[" + STR(ERROR(), 6) + "]"
APPEND one
SET SYNONYM _APPEND TO PROGRAM ap
APPEND two three
APPEND
SET SYNONYM _APPEND TO
APPEND four
--- file ap.prg
?? "<" + _ARGS + ">"
--- expect
[ 24595]<two three><>[ 24595]

=== _TRACE skips the prompt's own commands unless SET TRACEPROMPT is ON
--- file qb.ini
SET SYNONYM _TRACE TO '?? "<t>"'
SET SYNONYM _PROMPT TO '?? "P> "'
COMMAND
--- stdin
?? 1\nSET TRACEPROMPT ON\n?? 2\n
--- expect
<t>P> ?? 1
1<t>P> SET TRACEPROMPT ON
<t>P> <t>?? 2
2<t>P> <t>
