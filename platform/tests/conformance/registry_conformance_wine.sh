# The registry transcript under Wine, of the system registry and of the
# ".reg" file store, against the one recorded.
# Usage: registry_conformance_wine.sh PATH/TO/registry_conformance.exe
set -euo pipefail
source "$(dirname "$0")/../../../scripts/wine/lib.sh"
exe="$1"
expected="$(dirname "$0")/registry_transcript.txt"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

transcript() {  # Windows writes CRLF
  wine "$exe" "$@" </dev/null 2>"$work/stderr" | tr -d '\r'
}
zv_check "system registry transcript" "" "$(diff -u "$expected" <(transcript) || true)"
zv_check "file store transcript" "" "$(diff -u "$expected" <(transcript "$(winepath -w "$work/store.reg")") || true)"
zv_finish
