# Going resident: the message once, hot keys popping up, errors in a
# hot key's command leaving the user at the dot prompt.

=== RESIDENT prints its message once and waits for hot keys
--- file qb.ini
SET HOTKEY ALT 68 TO "?? 42"
RESIDENT
--- stdin
\e[21;3~\e[21;3~
--- expect
Quillbarrow(tm) Version 1.2 -- now resident\n4242

=== an error in a hot key's command leaves the user at the prompt
--- file qb.ini
SET HOTKEY ALT 68 TO "? nosuch"
RESIDENT
--- stdin
\e[21;3~? 1\nRESUME\n
--- expect
Quillbarrow(tm) Version 1.2 -- now resident\n\nError: Memory variable not found, NOSUCH\n\n. ? 1\n\n1\n. RESUME\n
--- status 1

=== COMMAND in a pop-up runs a nested loop, RESUME goes back to sleep
--- file qb.ini
SET HOTKEY CTRL 59 TO "COMMAND"
RESIDENT
--- stdin
\e[1;5P? "up"\nRESUME\n\e[1;5P? "again"\nRESUME\n
--- expect
Quillbarrow(tm) Version 1.2 -- now resident\n\n. ? "up"\n\nup\n. RESUME\n\n. ? "again"\n\nagain\n. RESUME\n

=== RESIDENT CLEAR is refused in the foreground
--- file qb.ini
COMMAND
--- stdin
RESIDENT CLEAR\n
--- expect
\n. RESIDENT CLEAR\n\nError: Operation valid only when resident\n. 
--- status 1

=== QUIT WITH waits for the next pop-up and names its command
--- file qb.ini
SET HOTKEY ALT 68 TO "COMMAND"
SET HOTKEY ALT 67 TO "F9 text"
RESIDENT
--- stdin
\e[21;3~QUIT WITH k\n\e[20;3~? k\nRESUME\n
--- expect
Quillbarrow(tm) Version 1.2 -- now resident\n\n. QUIT WITH k\n\n. ? k\n\nF9 text\n. RESUME\n

=== PASTE is refused outside resident mode
--- file qb.ini
COMMAND
--- stdin
PASTE "x"\n
--- expect

. PASTE "x"

Error: Paste is valid only when in resident mode
. 
--- status 1

=== PASTE while resident types its round and comes back (headless: nothing underneath)
--- file qb.ini
SET HOTKEY ALT 68 TO "COMMAND"
RESIDENT
--- stdin
\e[21;3~PASTE "ls" + CHR(13)\n? "after"\nRESUME\n
--- expect
Quillbarrow(tm) Version 1.2 -- now resident

. PASTE "ls" + CHR(13)

. ? "after"

after
. RESUME\n
