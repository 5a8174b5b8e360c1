# The program error window: its texts, the answers Esc, F1 and an edited
# line, and the change summary in the log file.  Keys on stdin count as
# typed ahead, so a program that wants Esc as an answer turns SET ESCAPE
# off and takes a first key with RAWKEY() (the check before DO sees that
# key, not the Esc behind it).

=== a failing statement at line 12, cancelled with Esc
--- file p.prg
SET ESCAPE OFF
k = RAWKEY()
* three
* four
* five
* six
* seven
* eight
* nine
* ten
* eleven
? nosuch
?? "not reached"
--- stdin
z\e
--- expect
Error: Memory variable not found, NOSUCH
Error in p.prg, line number 12
Change command; ESC to cancel; F1 to ignore

> ? nosuch
Error: Memory variable not found, NOSUCH

. 
--- status 1

=== F1 ignores the statement
--- file p.prg
* one
* two
* three
* four
* five
* six
* seven
* eight
* nine
* ten
* eleven
? nosuch
?? "next"
--- stdin
\eOP
--- expect
Error: Memory variable not found, NOSUCH
Error in p.prg, line number 12
Change command; ESC to cancel; F1 to ignore

> ? nosuchnext
--- status 1

=== an edited line runs in place of the statement and is logged
--- file p.prg
SET LOGFILE TO "changes.log"
* two
* three
* four
* five
* six
* seven
* eight
* nine
* ten
* eleven
? nosuch
?? "!"
--- stdin
\x7f\x7f\x7f\x7f\x7f\x7f"ok"\r
--- expect
Error: Memory variable not found, NOSUCH
Error in p.prg, line number 12
Change command; ESC to cancel; F1 to ignore

> ? nosuch"ok"

ok!
--- after changes.log
----------
Program: p.prg    Normal Completion

Change summary:

L12  :? "ok"
--- status 1

=== Esc typed ahead interrupts the program; Enter runs the statement again
--- file p.prg
k = RAWKEY()
?? "a"
--- stdin
z\e\r
--- expect
*** INTERRUPTED ***
In p.prg, line number 2
Change command; ESC to cancel; F1 to ignore

> ?? "a"
a
--- status 1

=== single stepping stops once at every statement
--- file p.prg
SET STEP ON
?? "a"
?? "b"
--- stdin
\r\eOP
--- expect
*** PROGRAM STEP ***
In p.prg, line number 2
Change command; ESC to cancel; F1 to ignore

> ?? "a"
a*** PROGRAM STEP ***
In p.prg, line number 3
Change command; ESC to cancel; F1 to ignore

> ?? "b"

=== the window is 78 by 7 at the top of the screen, single frame, no title
--- file p.prg
? nosuch
--- expect
Error: Memory variable not found, NOSUCH
Error in p.prg, line number 1
Change command; ESC to cancel; F1 to ignore

> ? nosuch
--- screen
┌────────────────────────────────────────────────────────────────────────────┐
│Error: Memory variable not found, NOSUCH                                    │
│Error in p.prg, line number 1                                               │
│Change command; ESC to cancel; F1 to ignore                                 │
│                                                                            │
│> ? nosuch                                                                  │
└────────────────────────────────────────────────────────────────────────────┘
--- status 1

