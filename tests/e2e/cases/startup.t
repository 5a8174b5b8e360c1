# Start-up: switches, the start-up file, the command-line program.

=== unknown switch letter
--- args -q
--- expect
Unrecognized switch: -q\n
--- status 1

=== unknown letter after known ones prints the whole argument
--- args -fq
--- expect
Unrecognized switch: -fq\n
--- status 1

=== x and grouped switches are accepted
--- file p.prg
?? "ok"
--- args -fgx -m5000 /r p.prg
--- expect
ok

=== no start-up commands
--- expect
Error: No startup commands provided to program\n
--- status 1

=== a program and its transcript
--- file p.prg
? 3*4
?? "x"
--- expect

 12x

=== values separated by one TAB
--- file p.prg
? "a", 2
--- expect

a\t2

=== program screen shows the Command window
--- file p.prg
? 3*4
?? "x"
--- expect

 12x
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║                                                                    ║
║ 12x                                                                ║
║                                                                    ║
║                                                                    ║
║                                                                    ║
║                                                                    ║
╚══════════════════════════════════════════════════════════════[Over]╝

=== qb.ini COMMAND then a typed line
--- file qb.ini
COMMAND
--- stdin
? 7\n
--- expect

. ? 7

7
. 

=== an error at the dot prompt sets the exit status
--- file qb.ini
COMMAND
--- stdin
? nosuch\n
--- expect

. ? nosuch

Error: Memory variable not found, NOSUCH
. 
--- status 1

=== qb.ini found along PATH
--- file bin/qb.ini
?? "from path"
--- env PATH=bin:/usr/bin:/bin
--- expect
from path
