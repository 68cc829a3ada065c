#!/usr/bin/env bash
# Salvage benchmark: a large wallet with a few percent of its pages
# overwritten, rebuilt by quorvex-wallet-rebuild and by Berkeley DB's own
# salvage (db5.3_dump -r and -R, loaded with db5.3_load).
#
#   bench/wallet-rebuild/run.sh [build-dir] [work-dir]
#
# Environment: RECORDS (default 1100000), PERCENT of pages damaged (3),
# SEED (7), RUNS of our tool, best taken (3), LIMIT in seconds for each
# library salvage (1800). Needs db5.3-util. The work folder is left for
# inspection.
set -euo pipefail

BUILD=${1:-build}
WORK=${2:-${TMPDIR:-/tmp}/wallet-rebuild-bench}
RECORDS=${RECORDS:-1100000}
PERCENT=${PERCENT:-3}
SEED=${SEED:-7}
RUNS=${RUNS:-3}
LIMIT=${LIMIT:-1800}

TOOL=$BUILD/bin/quorvex-wallet-rebuild
HELPER=$BUILD/bin/wallet_rebuild_bench
for p in "$TOOL" "$HELPER" "$(command -v db5.3_dump)" "$(command -v db5.3_load)"; do
    [[ -x $p ]] || { echo "missing: $p (build the tool and wallet_rebuild_bench; install db5.3-util)" >&2; exit 1; }
done

mkdir -p "$WORK"
CLEAN="$WORK/wallet-clean.dat"
DAMAGED="$WORK/wallet-damaged.dat"

if [[ ! -f $CLEAN || ! -f $CLEAN.records || $(cat "$CLEAN.records") != "$RECORDS" ]]; then
    rm -f "$CLEAN" "$CLEAN.records"
    echo "making a wallet with $RECORDS records..."
    "$HELPER" make "$CLEAN" "$RECORDS" >/dev/null
    echo "$RECORDS" >"$CLEAN.records"
fi
cp "$CLEAN" "$DAMAGED"
damage=$("$HELPER" corrupt "$DAMAGED" "$PERCENT" "$SEED")
size=$(stat -c %s "$DAMAGED")
mb=$(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1048576 }')
echo "source: $mb MiB, $RECORDS records, $damage"
echo "ceiling: $("$HELPER" intact "$CLEAN" "$DAMAGED")"

now() { date +%s.%N; }
rate() { awk -v s="$size" -v t="$1" 'BEGIN { printf "%.1f", s / 1048576 / t }'; }
report() { # name seconds verify-line
    printf '%-28s %8.2f s %8s MiB/s   %s\n' "$1" "$2" "$(rate "$2")" "$3"
}

# Warm the page cache alike for every contender.
cat "$DAMAGED" >/dev/null

elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }

best=""
for ((i = 0; i < RUNS; i++)); do
    rm -f "$WORK/out-quorvex.dat"
    t0=$(now)
    line=$("$TOOL" "$DAMAGED" "$WORK/out-quorvex.dat" || true)
    t1=$(now)
    t=$(elapsed "$t0" "$t1")
    if [[ -z $best ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
done
echo "quorvex-wallet-rebuild: $line"
report "quorvex-wallet-rebuild" "$best" "$("$HELPER" verify "$WORK/out-quorvex.dat")"
echo "page reader alone: $("$HELPER" walk "$DAMAGED" "$RUNS")"

# Berkeley DB's salvage, each bounded by LIMIT seconds.
salvage() { # output flag
    local out=$1 flag=$2 t0 t1 status
    rm -f "$out"
    t0=$(now)
    # A salvage stream may end mid-pair; the loader's complaint is no reason to stop.
    set +o pipefail +e
    if [[ $flag == -R ]]; then
        # -R prints pairs ahead of its first header; the loader needs the header first.
        timeout -k 5 "$LIMIT" db5.3_dump -R "$DAMAGED" 2>/dev/null | sed -n '/^VERSION=/,$p' |
            timeout -k 5 "$LIMIT" db5.3_load "$out" 2>/dev/null
        status=${PIPESTATUS[0]}
    else
        timeout -k 5 "$LIMIT" db5.3_dump -r "$DAMAGED" 2>/dev/null | timeout -k 5 "$LIMIT" db5.3_load "$out" 2>/dev/null
        status=${PIPESTATUS[0]}
    fi
    set -o pipefail -e
    t1=$(now)
    local note
    note=$("$HELPER" verify "$out")
    if [[ $status == 124 || $status == 137 ]]; then note="stopped after ${LIMIT} s: $note"; fi
    report "db5.3_dump $flag | db5.3_load" "$(elapsed "$t0" "$t1")" "$note"
}
salvage "$WORK/out-dump-r.dat" -r
salvage "$WORK/out-dump-R.dat" -R
