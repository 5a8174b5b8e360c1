# The line editor at the dot prompt and in ACCEPT, INPUT and WAIT, driven by
# key files: editing keys, insert and overwrite, capacity, redrawing.

=== overwrite in the middle, Ins for insert mode, Home, End, Del, BS
# The Command window starts in overwrite mode; Ins switches it and the tag.
--- file qb.ini
COMMAND
--- stdin
? 1x3\e[D\e[D2\n\e[2~? 13\e[D2\n? 12345\e[H\e[3~\e[3~? \e[F\x08\x08\n
--- expect

. ? 1x323

123
. ? 1323

123
. ? 12345 1234512345?12345 12345

123
. 
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║                                                                    ║
║123                                                                 ║
║. ? 123                                                             ║
║                                                                    ║
║123                                                                 ║
║.                                                                   ║
╚══════════════════════════════════════════════════════════════[Ins ]╝

=== word keys: Ctrl-Left and Ctrl-Right move over words and the blanks between
# "? 10 + 20": two words left to "+", insert "*3 "; Home, one word right to
# "10", insert "-": "? -10 *3 + 20".
--- file qb.ini
COMMAND
--- stdin
\e[2~? 10 + 20\e[1;5D\e[1;5D*3 \e[H\e[1;5C-\n
--- expect

. ? 10 + 20*+ 203+ 20 + 20-10 *3 + 20

   -10
. 

=== a TAB typed into a line is drawn as spaces up to a multiple of 8
# The text keeps the TAB byte; ? writes it as a character cell.  The three
# BS erase "xyz" from the screen.
--- file qb.ini
COMMAND
--- stdin
? "a\tb"xyz\x08\x08\x08\n
--- expect

. ? "a\tb"xyz

a\tb
. 
--- screen





╔═[Command]══════════════════════════════════════════════════════════╗
║                                                                    ║
║. ? "a  b"                                                          ║
║                                                                    ║
║a	b                                                                 ║
║.                                                                   ║
║                                                                    ║
╚══════════════════════════════════════════════════════════════[Over]╝

=== typing past the capacity is ignored; a full line refuses insertions anywhere
--- file qb.ini
COMMAND
--- stdin
ACCEPT TO a\nxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n? LEN(a)\n\e[2~ACCEPT TO b\nyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\e[H\e[CZZ\n? LEN(b), AT("Z", b)\n
--- expect

. ACCEPT TO a
xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx

. ? LEN(a)

       255
. ACCEPT TO b
yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy

. ? LEN(b), AT("Z", b)

       255	         0
. 

=== ACCEPT, INPUT and WAIT
# ACCEPT without a prompt reads at the cursor; INPUT evaluates the line (an
# empty line or a bad expression is an error); WAIT TO with an arrow key
# stores CHR(0); a printable key is echoed; Esc with SET ESCAPE ON
# interrupts ACCEPT and WAIT.
--- file qb.ini
COMMAND
--- stdin
ACCEPT "Name: " TO n\nJoe\n? n, LEN(n)\nACCEPT TO m\n\n? LEN(m)\nINPUT "Expr: " TO e\n2+3*4\n? e\nINPUT TO e\n\nINPUT TO e\n1 +\nWAIT TO k\n\e[A? LEN(k), ASC(k)\nWAIT "Hit: " TO k\nq? k\nWAIT\n\r? 1\nACCEPT "x" TO y\nab\e? 2\nWAIT TO k\n\e? 3\n
--- expect

. ACCEPT "Name: " TO n

Name: Joe

. ? n, LEN(n)

Joe\t         3
. ACCEPT TO m


. ? LEN(m)

         0
. INPUT "Expr: " TO e

Expr: 2+3*4

. ? e

        14
. INPUT TO e


Error: Missing operand
. INPUT TO e
1 +

Error: Missing operand
. WAIT TO k

Press any key to continue...
. ? LEN(k), ASC(k)

         1\t         0
. WAIT "Hit: " TO k

Hit: q
. ? k

q
. WAIT

Press any key to continue...
. ? 1

1
. ACCEPT "x" TO y

xab
*** INTERRUPTED ***
. ? 2

2
. WAIT TO k

Press any key to continue...
*** INTERRUPTED ***
. ? 3

3
. 
--- status 1
