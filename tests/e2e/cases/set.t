# SET: the ON/OFF table as DISPLAY STATUS lists it (30 settings in 8 lines,
# paged), the SET ... TO forms stored and acted on, and their errors.

=== ON/OFF options, DECIMALS and PATH in DISPLAY STATUS and LIST STATUS
--- file qb.ini
COMMAND
--- stdin
SET TALK OFF\nSET ALTERNATE ON\nSET DELE ON\nSET KEYS OFF\nSET COLOR ON\nSET EXACT ON\nSET DECIMALS TO 300\nSET PATH TO C:\\DATA,D:\\TOOLS\nDISPLAY STATUS\n SET TALK ON\nSET PATH TO\nLIST STATUS\n
--- expect

. SET TALK OFF

. SET ALTERNATE ON

. SET DELE ON

. SET KEYS OFF

. SET COLOR ON

. SET EXACT ON

. SET DECIMALS TO 300

. SET PATH TO C:\\DATA,D:\\TOOLS

. DISPLAY STATUS

BELL        -  ON  CARRY       - OFF  CATALOG     - OFF  CENTURY     - OFF  
COLOR       -  ON  CONFIRM     - OFF  CONSOLE     -  ON  DEBUG       - OFF  
DELETED     -  ON  DELIMITERS  - OFF  DOHISTORY   - OFF  ECHO        - OFF  
ESCAPE      -  ON  EXACT       -  ON  FIELDS      - OFF  FIXED       - OFF  
HEADING     -  ON  HELP        -  ON  INTENSITY   -  ON  MENUS       -  ON  
Press any key to continue ...
PRINT       - OFF  SAFETY      -  ON  STATUS      -  ON  STEP        - OFF  
TALK        - OFF  TITLE       - OFF  UNIQUE      - OFF  TRACEPROMPT - OFF  
KEYS        - OFF  PRODUCTION  - OFF  

DECIMALS = 44
PATH     = C:\\DATA;D:\\TOOLS
. SET TALK ON

. SET PATH TO

. LIST STATUS

BELL        -  ON  CARRY       - OFF  CATALOG     - OFF  CENTURY     - OFF  
COLOR       -  ON  CONFIRM     - OFF  CONSOLE     -  ON  DEBUG       - OFF  
DELETED     -  ON  DELIMITERS  - OFF  DOHISTORY   - OFF  ECHO        - OFF  
ESCAPE      -  ON  EXACT       -  ON  FIELDS      - OFF  FIXED       - OFF  
HEADING     -  ON  HELP        -  ON  INTENSITY   -  ON  MENUS       -  ON  
PRINT       - OFF  SAFETY      -  ON  STATUS      -  ON  STEP        - OFF  
TALK        -  ON  TITLE       - OFF  UNIQUE      - OFF  TRACEPROMPT - OFF  
KEYS        - OFF  PRODUCTION  - OFF  

DECIMALS = 44
. 

=== settings acted on: DECIMALS with FIXED, PATH, EXACT, KEY, KEYS, HOTKEY
--- file qb.ini
COMMAND
--- file sub/x.txt
x
--- stdin
SET DECIMALS TO 4\nSET FIXED ON\n? 1/3, 2\nSET PATH TO nothere,sub\n? FILE("x.txt")\nSET EXACT ON\n? "abc" = "ab"\nSET EXACT OFF\n? "abc" = "ab"\nSET KEY -1 TO "? 7"\n\eOQ\nSET KEYS OFF\n\eOQ\nSET HOTKEY ALT-59 TO "COMMAND"\nSET HOTKEY CTRL 68 TO "? 1"\nLIST HOTKEYS\nSET HOTKEY ALT-59 TO\nLIST HOTKEYS\n
--- expect

. SET DECIMALS TO 4

. SET FIXED ON

. ? 1/3, 2

 0.3333\t2.0000
. SET PATH TO nothere,sub

. ? FILE("x.txt")

.T.
. SET EXACT ON

. ? "abc" = "ab"

.F.
. SET EXACT OFF

. ? "abc" = "ab"

.T.
. SET KEY -1 TO "? 7"

. 
7.0000

. SET KEYS OFF

. 

. SET HOTKEY ALT-59 TO "COMMAND"

. SET HOTKEY CTRL 68 TO "? 1"

. LIST HOTKEYS

 Alt 59 = "COMMAND"
 Ctrl 68 = "? 1"
. SET HOTKEY ALT-59 TO

. LIST HOTKEYS

 Ctrl 68 = "? 1"
. 

=== errors of SET; the other value forms are accepted
# SET FIELDS TO is a syntax error: "FIELDS " is taken as the ON/OFF option
# first, and text matched before a "!" is never given back.
--- file qb.ini
COMMAND
--- stdin
SET FIELDS TO a, b\nSET FORMAT TO screen\nSET PROCEDURE TO lib\nSET INDEX TO a, b\nSET FILTER TO x > 1\nSET ORDER TO 1\nSET COLOR TO N\nSET COLOR TO W+/B, GR/X\nSET TALK\nSET NOSUCH ON\nSET\nSET PASTEDELAY TO 5\nSET LOGFILE TO "log.txt"\nSET LOGFILE TO\nSET PROGBUFFERS TO 2048\nSET FILEBUFFERS TO 1024\nSET SWAPFILE TO "code.swp"\nSET INTBUFFER TO "? 42"\nSET COLOR TO W+/B, GR/B, R\n
--- expect

. SET FIELDS TO a, b

Error: Syntax error
. SET FORMAT TO screen

Error: Unsupported SET option
. SET PROCEDURE TO lib

Error: Unsupported SET option
. SET INDEX TO a, b

Error: No DBF file in use
. SET FILTER TO x > 1

Error: No DBF file in use
. SET ORDER TO 1

Error: No DBF file in use
. SET COLOR TO N

Error: Invalid color selection
. SET COLOR TO W+/B, GR/X

Error: Invalid color selection
. SET TALK

Error: Syntax error
. SET NOSUCH ON

Error: Syntax error
. SET

Error: Syntax error
. SET PASTEDELAY TO 5

. SET LOGFILE TO "log.txt"

. SET LOGFILE TO

. SET PROGBUFFERS TO 2048

. SET FILEBUFFERS TO 1024

. SET SWAPFILE TO "code.swp"

. SET INTBUFFER TO "? 42"

. SET COLOR TO W+/B, GR/B, R

. 
--- status 1

=== SET STATUS, MESSAGE and WINDOW act on the output window
--- file p.prg
SET STATUS OFF
SET MESSAGE TO "hello"
SET WINDOW SIZE 6, 40
SET WINDOW POSITION 2, 10
? "in"
--- expect

in
--- screen


          ╔═[Command]════════════════════════════╗
          ║                                      ║
          ║in                                    ║
          ║                                      ║
          ║                                      ║
          ╚═════════════════════════════════hello╝
