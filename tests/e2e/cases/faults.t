# Faults found by fuzzing: each once ended the process or took its time.

=== an error in the _TRACE command is reported like any other, not fatal
--- file qb.ini
SET SYNONYM _TRACE TO '? nosuch'
COMMAND
--- stdin
?? "a"\n
--- expect

Error: Memory variable not found, NOSUCH

. ?? "a"
a
Error: Memory variable not found, NOSUCH
. 
--- status 1

=== STR with a huge width or decimals count is refused at once
--- file p.prg
ON ERROR ?? "[" + STR(ERROR(), 6) + "]"
x = STR(1, 2000000000)
x = STR(1, 10, 2000000000)
x = STR(1, 511)
?? LEN(x)
x = STR(1, 512)
? "done"
--- expect
[ 16412][ 16412]       511[ 16412]
done

=== an SS3 key with a modifier number too large for an int is one key
--- file qb.ini
COMMAND
--- stdin
\eO99999999999A? 1\n
--- expect

. 
. ? 1

1
. 
