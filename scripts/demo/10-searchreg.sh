# Searchreg: install and remove the search filter in a registry file seeded
# with both server-search installations.
set -euo pipefail
# Keys that hold values, with their values.
show() { awk 'NR==1{next} /^\[/{key=$0; next} /^$/{next} {if (key) {print key; key=""} print "    " $0}' "$1"; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ZV_REGISTRY_FILE="$work/registry.reg"
cat > "$ZV_REGISTRY_FILE" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\MICROSOFT\Office Server\12.0]
"OfficeServerSearch"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\MICROSOFT\Office Server\14.0]
"OfficeServerSearch"=dword:00000001
REG
# run EXPECTED ARGS...: searchreg with ARGS; the demonstration fails unless it
# exits with EXPECTED.
run() {
  local expected="$1" code=0
  shift
  "$ZV_BUILD/searchreg/searchreg" "$@" || code=$?
  echo "exit code $code"
  if ((code != expected)); then
    echo "searchreg $*: exit code $code, expected $expected" >&2
    exit 1
  fi
}
echo "--- searchreg -i"
run 0 -i
show "$ZV_REGISTRY_FILE"
echo "--- searchreg -u"
run 0 -u
show "$ZV_REGISTRY_FILE"
echo "--- searchreg (no switch: its usage, and -1)"
run 255 2>&1
