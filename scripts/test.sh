#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
# ctest keeps a skipped test's reason in its log only: show each, one line per test.
awk '/: Skipped$/ { want = 1; next }
     want { want = 0; if ($0 !~ /^\[  SKIPPED \]/) { reason = $0; next } }
     /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
       name = $0; sub(/^\[  SKIPPED \] /, "", name); sub(/ \([0-9]+ ms\)$/, "", name)
       print "skipped " name (reason != "" ? ": " reason : ""); reason = ""
     }' Testing/Temporary/LastTest.log
