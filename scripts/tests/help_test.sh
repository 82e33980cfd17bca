#!/usr/bin/env bash
# Every script a person runs answers --help with its usage on the standard
# output and exit code 0, at once: none sets up, builds or runs anything.
# Usage: help_test.sh
set -uo pipefail
scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
failed=0
for script in run test build setup roam demo/check wine/check-image wine/new-prefix wine/stop-prefix; do
  out="$(timeout 10 bash "$scripts/$script" --help 2> /dev/null)"
  code=$?
  if ((code != 0)) || [[ "$out" != *"Usage: "* ]]; then
    echo "FAIL: scripts/$script --help: exit code $code, output: ${out:0:200}"
    failed=1
  fi
done
((failed == 0)) && echo "ok: every script prints its usage for --help"
exit "$failed"
