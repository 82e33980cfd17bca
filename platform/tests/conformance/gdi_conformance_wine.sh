# The GDI transcript of the system's GDI under Wine, against the one recorded
# (which the stand-in replays in platform_tests).
# Usage: gdi_conformance_wine.sh PATH/TO/gdi_conformance.exe
set -euo pipefail
source "$(dirname "$0")/../../../scripts/wine/lib.sh"
exe="$1"
expected="$(dirname "$0")/gdi_transcript.txt"
zv_check "system GDI transcript" "" "$(diff -u "$expected" <(wine "$exe" </dev/null 2>/dev/null | tr -d '\r') || true)"
zv_finish
