#!/usr/bin/env bash
# Wallet-file summary and probe benchmark: throughput and peak RSS of the
# wallet program's two looks at a wallet file, on a wallet just under the
# 256 MiB read cap of the wallets dialog.
#
#   bench/wallet-rebuild/summary.sh [build-dir] [work-dir]
#
# Environment: RECORDS (default 655000, about 254 MiB), RUNS, best taken (5).
# The probe finds shielded keys but neither a master key nor a seed in this
# wallet, so it scans to the end: its slowest case.
set -euo pipefail

BUILD=${1:-build}
WORK=${2:-${TMPDIR:-/tmp}/wallet-summary-bench}
RECORDS=${RECORDS:-655000}
RUNS=${RUNS:-5}

HELPER=$BUILD/bin/wallet_rebuild_bench
[[ -x $HELPER ]] || { echo "missing: $HELPER (build wallet_rebuild_bench)" >&2; exit 1; }

mkdir -p "$WORK"
WALLET="$WORK/wallet.dat"
if [[ ! -f $WALLET || ! -f $WALLET.records || $(cat "$WALLET.records") != "$RECORDS" ]]; then
    rm -f "$WALLET" "$WALLET.records"
    echo "making a wallet with $RECORDS records..."
    "$HELPER" make "$WALLET" "$RECORDS" >/dev/null
    echo "$RECORDS" >"$WALLET.records"
fi
echo "wallet: $(awk -v s="$(stat -c %s "$WALLET")" 'BEGIN { printf "%.1f", s / 1048576 }') MiB, $RECORDS records"

# Warm the page cache so both read the same way.
cat "$WALLET" >/dev/null
"$HELPER" summary "$WALLET" "$RUNS"
"$HELPER" probe "$WALLET" "$RUNS"
