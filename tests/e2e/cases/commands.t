# The parser and the command table at the dot prompt: which grammar a line
# reaches, errors that surface when the line runs (in the command loop's
# format), comments, macro lines, SOUND and SHOW.

=== grammar: names, abbreviations, IF alone, ? with and without values
--- file qb.ini
COMMAND
--- stdin
USEX\nDIS STRU\nDISP STRU\nLIST name, age FOR age > 30 NEXT 5\nIF\n?\n?x\n?   \nRESUME now\nx = 1\n?x\n
--- expect

. USEX

Error: Command synonym not found
. DIS STRU

Error: Command synonym not found
. DISP STRU

Error: No DBF file in use
. LIST name, age FOR age > 30 NEXT 5

Error: No DBF file in use
. IF

Error: Syntax error
. ?


. ?x

Error: Memory variable not found, X
. ?   

Error: Unrecognized command element
. RESUME now

Error: Unrecognized command element
. x = 1

. ?x

         1
. 
--- status 1

=== comments, "&&" ends a line, typed macro lines, error commands
--- file qb.ini
COMMAND
--- stdin
* a note\n&& another\n? 1 && the rest is dropped\nx = 2 && x = 3\n? x\ncmd = "? 1+1"\n&cmd\n? 1 +\nPRIVATE x\n
--- expect

. * a note

. && another

. ? 1 && the rest is dropped

1
. x = 2 && x = 3

. ? x

         2
. cmd = "? 1+1"

. &cmd

 2
. ? 1 +

Error: Missing operand
. PRIVATE x

Error: Invalid private variable declaration, X
. 
--- status 1

=== macro lines in a program are substituted each time they run
--- file p.prg
c = "? 'one'"
&c
k = "IF"
e = "ENDIF"
&k .F.
? "skipped"
&e
? "after"
n = "X"
&n. = 5
STORE 6 TO &n.Y
? x, xy, "&undefined"
--- expect

one
after
         5\t         6\t&undefined

=== SOUND checks its arguments; SHOW MEMORY STATUS and INTSTATE print nothing
--- file qb.ini
COMMAND
--- stdin
SOUND 440, 0\nSOUND 18, 1\nSOUND 440, 61\nSOUND 440\nSOUND 0, 0.1\nSHOW MEMORY STATUS\nSHOW INTSTATE\nSHOW MEMORY\n
--- expect

. SOUND 440, 0

Error: Invalid sound parameter
. SOUND 18, 1

Error: Invalid sound parameter
. SOUND 440, 61

Error: Invalid sound parameter
. SOUND 440

Error: Syntax error
. SOUND 0, 0.1

. SHOW MEMORY STATUS

. SHOW INTSTATE

. SHOW MEMORY

Error: Syntax error
. 
--- status 1

=== assignment and STORE print nothing; with TALK ON they bring up the output window
--- file p.prg
x = 5
STORE 1 TO y
--- expect
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║                                                                    ║
║                                                                    ║
║                                                                    ║
║                                                                    ║
║                                                                    ║
║                                                                    ║
╚══════════════════════════════════════════════════════════════[Over]╝

=== with TALK OFF an assignment leaves the screen alone
--- file p.prg
SET TALK OFF
x = 5
STORE 1 TO y
--- expect
--- screen
