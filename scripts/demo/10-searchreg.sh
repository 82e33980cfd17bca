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
echo "--- searchreg -i"
"$ZV_BUILD/searchreg/searchreg" -i && echo "exit code 0"
show "$ZV_REGISTRY_FILE"
echo "--- searchreg -u"
"$ZV_BUILD/searchreg/searchreg" -u && echo "exit code 0"
show "$ZV_REGISTRY_FILE"
echo "--- searchreg (no switch)"
set +e
"$ZV_BUILD/searchreg/searchreg"
echo "exit code $? (-1)"
