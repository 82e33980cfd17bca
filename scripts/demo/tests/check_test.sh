#!/usr/bin/env bash
# The demonstrations' check (scripts/demo/check) held to what it must catch:
# a folder that is no build is refused, and each demonstration fails when the
# programs it runs fail: here every program of the build crashes.
# Usage: check_test.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
check="$here/../check"
build="$(cd "$1" && pwd)"
data="${ZV_TESTDATA_DIR:-$here/../../../../shared/testdata}"
# Without the test files the decoding demonstration runs no program.
if [[ ! -d "$data" && -z "${CI:-}" ]]; then
  echo "no shared test data at $data"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

for dir in "$work/missing" "$work"; do
  code=0
  bash "$check" "$dir" > "$work/log" 2>&1 || code=$?
  if ((code != 2)) || ! grep -q '^check: ' "$work/log"; then fail "check $dir: exit code $code: $(cat "$work/log")"; fi
done

# The build, each program replaced by one that crashes.
mkdir "$work/build"
for entry in "$build"/*; do ln -s "$entry" "$work/build/"; done
programs=(searchreg/searchreg hostsim/hostsim shellsim/shellsim corvel/corvel tools/decode_image tools/resource_demo
          tools/render_demo)
for program in "${programs[@]}"; do
  folder="$(dirname "$program")"
  if [[ -L "$work/build/$folder" ]]; then
    rm "$work/build/$folder"
    mkdir "$work/build/$folder"
    for entry in "$build/$folder"/*; do ln -s "$entry" "$work/build/$folder/"; done
  fi
  rm "$work/build/$program"
  printf '#!/bin/sh\necho "%s crashed" >&2\nkill -SEGV $$\n' "$program" > "$work/build/$program"
  chmod +x "$work/build/$program"
done
code=0
bash "$check" "$work/build" > "$work/log" 2>&1 || code=$?
demos=$(ls "$here"/../[0-9]*.sh | wc -l)
failures=$(grep -c '^##### [0-9].*: exit code [1-9]' "$work/log" || true)
if ((code != 1 || failures != demos)); then
  fail "with every program crashing: check exit code $code, $failures of $demos demonstrations failed"
  grep ': ok$' "$work/log" | sed 's/^/  passed: /' || true
fi
if ((failed == 0)); then echo "ok: the check refuses what is no build and fails each demonstration whose program fails"; fi
exit "$failed"
