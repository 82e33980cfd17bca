# The registry transcript under Wine, of the system registry and of the
# ".reg" file store, against the one recorded; and a file that the system's
# "reg export" wrote (UTF-16LE after a byte-order mark) read by the file
# store as the tree the system holds.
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

# Every kind of value, names and texts beyond ASCII (passed to Wine as UTF-8).
key='Software\ZelvoExport'
[[ "$(zv_key_exists "HKCU\\$key")" == no ]] || zv_reg delete "HKCU\\$key" /f
export LC_ALL=C.UTF-8
zv_reg add "HKCU\\$key" /ve /d 'the default' /f
zv_reg add "HKCU\\$key" /v 'Café' /d 'Straße 中 "quoted" back\slash' /f
zv_reg add "HKCU\\$key" /v expand /t REG_EXPAND_SZ /d '%TEMP%\x' /f
zv_reg add "HKCU\\$key" /v multi /t REG_MULTI_SZ /d 'a\0bc' /f
zv_reg add "HKCU\\$key" /v dword /t REG_DWORD /d 42 /f
zv_reg add "HKCU\\$key" /v qword /t REG_QWORD /d 1234567890123 /f
zv_reg add "HKCU\\$key" /v binary /t REG_BINARY /d 00ff807f"$(printf '%0200d' 0)" /f
zv_reg add "HKCU\\$key" /v none /t REG_NONE /f
zv_reg add "HKCU\\$key\\Sub\\Ключ" /v empty /d '' /f
exported="$work/export.reg"
zv_reg export "HKCU\\$key" "$(winepath -w "$exported")" /y
zv_check "reg export writes UTF-16LE" "ff fe" "$(head -c 2 "$exported" | od -An -tx1 | xargs)"
system_tree="$(transcript --dump "$key")"
zv_check "the exported tree is not empty" yes "$([[ "$system_tree" == *"|multi:7:"* ]] && echo yes || echo no)"
zv_check "exported file read by the store" "$system_tree" "$(transcript --dump "$key" "$(winepath -w "$exported")")"
zv_reg delete "HKCU\\$key" /f
zv_finish
