#!/usr/bin/env bash
# Runs one fuzz target for a fixed time over its seeds:
#   run_fuzz.sh FUZZER SEEDS CORPUS SECONDS [LIBFUZZER OPTIONS...]
# New inputs that reach new code go into CORPUS, so that a later run starts
# from them; an input that fails is written beside it, into CORPUS.failed/.
set -euo pipefail
fuzzer=$1 seeds=$2 corpus=$3 seconds=$4
shift 4
mkdir -p "$corpus" "$corpus.failed"
# A single input may take 5 s and 64 MB in one allocation at most: a hang or
# an allocation that grows with a field of the input is a failure.
exec "$fuzzer" -max_total_time="$seconds" -timeout=5 -malloc_limit_mb=64 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$corpus.failed/" "$@" "$corpus" "$seeds"
