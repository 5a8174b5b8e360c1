# The dot prompt: history ring, Esc, blank lines (keys typed on stdin).

=== history: Up, Up, Down shows the newer entry again
--- file qb.ini
COMMAND
--- stdin
? 1\n? 2\n\e[A\e[A\e[B\n
--- expect
\n. ? 1\n\n1\n. ? 2\n\n2\n. ? 2? 1? 2\n\n2\n. 

=== history: Down on the newest entry gives an empty line
--- file qb.ini
COMMAND
--- stdin
? 5\n\e[A\e[B\n
--- expect
\n. ? 5\n\n5\n. ? 5\n\n. 

=== history: twenty-one lines, Up stops at the oldest of twenty
--- file qb.ini
COMMAND
--- stdin
? 1\n? 2\n? 3\n? 4\n? 5\n? 6\n? 7\n? 8\n? 9\n? 10\n? 11\n? 12\n? 13\n? 14\n? 15\n? 16\n? 17\n? 18\n? 19\n? 20\n? 21\n\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\e[A\n
--- expect
\n. ? 1\n\n1\n. ? 2\n\n2\n. ? 3\n\n3\n. ? 4\n\n4\n. ? 5\n\n5\n. ? 6\n\n6\n. ? 7\n\n7\n. ? 8\n\n8\n. ? 9\n\n9\n. ? 10\n\n10\n. ? 11\n\n11\n. ? 12\n\n12\n. ? 13\n\n13\n. ? 14\n\n14\n. ? 15\n\n15\n. ? 16\n\n16\n. ? 17\n\n17\n. ? 18\n\n18\n. ? 19\n\n19\n. ? 20\n\n20\n. ? 21\n\n21\n. ? 21? 20? 19? 18? 17? 16? 15? 14? 13? 12? 11? 10? 9? 8? 7? 6? 5? 4? 3? 2? 2\n\n2\n. 

=== history: a blank line is neither stored nor run
--- file qb.ini
COMMAND
--- stdin
   \n\e[A\n
--- expect
\n.    \n\n. \n\n. 

=== Esc drops the line being typed
--- file qb.ini
COMMAND
--- stdin
? 12\e\x00? 3\n
--- expect
\n. ? 12? 3\n\n3\n. 

=== COMMAND at the foreground prompt is refused, SUSPEND nests
--- file qb.ini
COMMAND
--- stdin
COMMAND\nSUSPEND\nRESUME\n? 1\n
--- expect
\n. COMMAND\n\nError: Already in command mode\n. SUSPEND\n\n. RESUME\n\n. ? 1\n\n1\n. 
--- status 1

=== QUIT ends the dot prompt and the run
--- file qb.ini
COMMAND
--- stdin
QUIT\n? 1\n
--- expect
\n. QUIT\n
