#!/bin/sh
# Whole-process benchmark of the quill binary on four workloads:
#   sh bench/whole.sh BUILD_DIR [RESULTS_FILE]
# loop     DO WHILE i < n / i = i + 1 / ENDDO
# substr   the same loop with x = SUBSTR("abcdefgh", 3, 2) + UPPER("q")
# upper    the same loop with x = UPPER(q) on a variable
# startup  ? 1 and the end of the program
# Instructions per iteration come from callgrind (valgrind) on a 100,000 and
# a 200,000-iteration run: (I(200,000) - I(100,000)) / 100,000, so start-up
# and machine load drop out.  Start-up is the whole count of its run.  Wall
# seconds are the best of three headless runs of 1,000,000 iterations.
# The figures are printed and written to RESULTS_FILE (default
# bench/results.md), with the date.
set -e
build=${1:-build}
results=${2:-$(dirname "$0")/results.md}
quill=$(cd "$build" && pwd)/quill
[ -x "$quill" ] || { echo "no $quill: build it first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

body_loop='i = i + 1'
body_substr='x = SUBSTR("abcdefgh", 3, 2) + UPPER("q")
i = i + 1'
body_upper='x = UPPER(q)
i = i + 1'

write_prog() { # name iterations body
    {
        echo 'q = "q"'
        echo 'i = 0'
        echo "DO WHILE i < $2"
        printf '%s\n' "$3"
        echo 'ENDDO'
    } > "$work/$1.prg"
}

instructions() { # program -> instructions of the whole process
    (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
        "$quill" --headless "$1" </dev/null >/dev/null 2>"$work/cg.err")
    sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$work/cg.out"
}

wall() { # program -> best of three, seconds
    best=
    for _ in 1 2 3; do
        t0=$(date +%s.%N)
        (cd "$work" && "$quill" --headless "$1" </dev/null >/dev/null)
        t1=$(date +%s.%N)
        t=$(echo "$t1 - $t0" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    printf '%.3f' "$best"
}

rows=
for w in loop substr upper; do
    eval body=\$body_$w
    write_prog "${w}1" 100000 "$body"
    write_prog "${w}2" 200000 "$body"
    write_prog "${w}w" 1000000 "$body"
    a=$(instructions "${w}1.prg")
    b=$(instructions "${w}2.prg")
    per=$(( (b - a) / 100000 ))
    secs=$(wall "${w}w.prg")
    echo "$w: $per instructions per iteration, $secs s for 1,000,000 iterations"
    rows="$rows| $w | $per | $secs |
"
done
printf '? 1\n' > "$work/startup.prg"
s=$(instructions startup.prg)
ssecs=$(wall startup.prg)
echo "startup: $s instructions, $ssecs s"

# The sections after this script's own ("## ..."): earlier figures and the
# table benchmark's dated sections, kept as they stand.
kept=""
[ -f "$results" ] && kept=$(sed -n '/^## /,$p' "$results")

{
    echo "# Whole-process benchmark"
    echo
    echo "Measured $(date -u +%Y-%m-%d) by \`make bench\` (bench/whole.sh) on $(uname -m), $(nproc) CPUs."
    echo
    echo "| workload | instructions per iteration | wall s, 1,000,000 iterations |"
    echo "|---|---|---|"
    printf '%s' "$rows"
    echo
    echo "| start-up (\`? 1\`, end) | instructions in all | wall s |"
    echo "|---|---|---|"
    echo "| startup | $s | $ssecs |"
    echo
    echo "loop: \`DO WHILE i < n\` / \`i = i + 1\` / \`ENDDO\`;"
    echo "substr: the same with \`x = SUBSTR(\"abcdefgh\", 3, 2) + UPPER(\"q\")\`;"
    echo "upper: the same with \`x = UPPER(q)\` on a variable."
    echo "Instructions per iteration: callgrind counts of a 200,000 and a 100,000-iteration"
    echo "run, difference / 100,000.  Wall: best of three headless runs."
    if [ -n "$kept" ]; then
        echo
        printf '%s\n' "$kept"
    fi
} > "$results"
echo "written to $results"
