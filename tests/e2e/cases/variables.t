# Memory variables at the dot prompt and in programs: assignment, STORE,
# PUBLIC / PRIVATE, RELEASE, arrays, reference parameters, DISPLAY MEMORY.

=== assignment, STORE, PUBLIC, RELEASE and DISPLAY MEMORY (paged)
--- file qb.ini
COMMAND
--- stdin
x = 5\n? x * 2\nSTORE 'abc' TO a, b\n? a, b\nPUBLIC p\n? p\nd = CTOD('12/23/26')\nt = .T.\nDISPLAY MEMORY\n RELEASE x\n? x\nRELEASE x\nPUBLIC a[2,3]\n
--- expect

. x = 5

. ? x * 2

          10
. STORE 'abc' TO a, b

. ? a, b

abc\tabc
. PUBLIC p

. ? p

.F.
. d = CTOD('12/23/26')

. t = .T.

. DISPLAY MEMORY

A               Public       C   "abc"
B               Public       C   "abc"
D               Public       D   12/23/26
P               Public       L   .F.
T               Public       L   .T.
Press any key to continue ...
X               Public       N            5
. RELEASE x

. ? x

Error: Memory variable not found, X
. RELEASE x

Error: Memory variable not found, X
. PUBLIC a[2,3]

Error: Public variable redefinition, A
. 
--- status 1

=== arrays: declaration, subscripts, shapes and their errors
--- file qb.ini
COMMAND
--- stdin
PUBLIC a[2,3]\n? a[2,1]\n? a[2]\na[2,1] = 'x'\n? a[2,1]\nSTORE 7 TO a[1,3], n\n? a[1,3], n\nPUBLIC a[2,3]\nPUBLIC a\nPUBLIC a[3,2]\nSTORE 5 TO z[2]\n? a[0,1]\n? a[3,1]\n? a[1,4]\n? a[1,1,1]\na[1] = 5\na[1,1] = a\nRELEASE a[1]\nDISPLAY MEMORY\na = 5\n? a\nPUBLIC m[1,1,1,1,1,1,2]\n? m[1,1,1,1,1,1,2]\n? m[1,1,1,1,1,1,1,1]\nPUBLIC k[1,1,1,1,1,1,1,1]\n
--- expect

. PUBLIC a[2,3]

. ? a[2,1]

.F.
. ? a[2]

[3]
. a[2,1] = 'x'

. ? a[2,1]

x
. STORE 7 TO a[1,3], n

. ? a[1,3], n

         7\t         7
. PUBLIC a[2,3]

. PUBLIC a

Error: Public variable redefinition, A
. PUBLIC a[3,2]

Error: Public variable redefinition, A
. STORE 5 TO z[2]

Error: Undeclared array, Z
. ? a[0,1]

Error: Subscript out of range
. ? a[3,1]

Error: Subscript out of range
. ? a[1,4]

Error: Subscript out of range
. ? a[1,1,1]

Error: Array reference to non-array variable
. a[1] = 5

Error: Invalid array assignment
. a[1,1] = a

Error: Invalid array assignment
. RELEASE a[1]

Error: Invalid array reference
. DISPLAY MEMORY

A               Public       A   [2,3]
N               Public       N            7
. a = 5

. ? a

         5
. PUBLIC m[1,1,1,1,1,1,2]

. ? m[1,1,1,1,1,1,2]

.F.
. ? m[1,1,1,1,1,1,1,1]

Error: Too many array dimensions
. PUBLIC k[1,1,1,1,1,1,1,1]

Error: Too many array dimensions
. 
--- status 1

=== PUBLIC of a program's private name, QUILL starts .T., RELEASE ALL
--- file p.prg
PRIVATE x, z
x = "in p"
SUSPEND
? "back"
DISPLAY MEMORY
--- stdin
PUBLIC x\nPUBLIC QUILL, y\nDISPLAY MEMORY\nRELEASE x\n? x\nRELEASE ALL\nDISPLAY MEMORY\nRESUME\n
--- expect

. PUBLIC x

Error: Illegal public variable declaration, X
. PUBLIC QUILL, y

. DISPLAY MEMORY

X               p.prg        C   "in p"
Z               p.prg        L   .F.
QUILL           Public       L   .T.
Y               Public       L   .F.
. RELEASE x

. ? x

Error: Memory variable not found, X
. RELEASE ALL

. DISPLAY MEMORY

QUILL           Public       L   .T.
Y               Public       L   .F.
. RESUME

back
QUILL           Public       L   .T.
Y               Public       L   .F.
--- status 1

=== reference parameters reach the caller's variables
--- file p.prg
x = 1
PUBLIC arr[3]
DO r WITH x, arr[2]
? x, arr[2]
DO s WITH x
--- file r.prg
PARAMETERS a, b
SUSPEND
--- file s.prg
PARAMETERS a
RELEASE x
ON ERROR ? MESSAGE()
? a
--- stdin
DISPLAY MEMORY\na = 10\nb = "two"\n? b[1]\nRESUME\n
--- expect

. DISPLAY MEMORY

A               r            S   @ X
B               r            S   @ ARR(2)
X               p.prg        N            1
ARR             Public       A   [3]
. a = 10

. b = "two"

. ? b[1]

Error: Inconsistent parameter usage, B
. RESUME

        10\ttwo
Invalid indirect variable reference
--- status 1
