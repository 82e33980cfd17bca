# searchreg.exe under Wine against the prefix's real registry, with
# registry_probe.exe showing values' stored bytes (reg hides a text's
# terminating zero) and taking write access from keys.
# Usage: searchreg_wine.sh PATH/TO/searchreg.exe PATH/TO/registry_probe.exe
set -euo pipefail
source "$(dirname "$0")/../../scripts/wine/lib.sh"
exe="$1"
probe_exe="$2"

office='HKLM\SOFTWARE\MICROSOFT\Office Server'
probe12="$office\\12.0"
probe14="$office\\14.0"
filters='Search\Setup\ContentIndexCommon\Filters\Extension\.pdf'
server12="$probe12\\$filters"
server14="$probe14\\$filters"
type14="$probe14\\Search\\Setup\\Filters\\.pdf"
shared12="HKLM\\SOFTWARE\\MICROSOFT\\Shared Tools\\WebServer Extensions\\12.0\\$filters"
shared14="HKLM\\SOFTWARE\\MICROSOFT\\Shared Tools\\Web Server Extensions\\14.0\\$filters"
clsid='{987f8d1a-26e6-4554-b007-6b20e2680632}'

reset() {
  for key in "$office" 'HKLM\SOFTWARE\MICROSOFT\Shared Tools\WebServer Extensions' \
             'HKLM\SOFTWARE\MICROSOFT\Shared Tools\Web Server Extensions'; do
    [[ "$(zv_key_exists "$key")" == no ]] || zv_reg delete "$key" /f
  done
}
# The stored bytes of a value as "TYPE SIZE HEX" (registry_probe bytes).
stored() {
  wine "$probe_exe" bytes "${1#HKLM\\}" "$2" </dev/null 2>&1 | tr -d '\r'
}
# Everyone may read the key (read), or do anything with it again (all).
access() {
  if ! wine "$probe_exe" access "${1#HKLM\\}" "$2" </dev/null >/dev/null 2>&1; then
    echo "registry_probe access $1 $2 failed" >&2
    exit 1
  fi
}
utf16z() {  # a text's UTF-16LE bytes with the terminating zero, in hex
  printf '%s\0' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d ' \n'
}
sz() {  # what stored shows for a REG_SZ holding the text and its terminator
  local hex
  hex="$(utf16z "$1")"
  echo "1 $((${#hex} / 2)) $hex"
}
probe() { zv_reg add "$1" /v OfficeServerSearch /t REG_DWORD /d "$2" /f; }
keys() {  # which of the five keys exist, as a word of y and n
  local word status=0
  word="$(wine "$probe_exe" exists "${server12#HKLM\\}" "${shared12#HKLM\\}" "${server14#HKLM\\}" \
          "${type14#HKLM\\}" "${shared14#HKLM\\}" </dev/null 2>&1)" || status=$?
  word="$(tr -d '\r' <<<"$word")"
  ((status == 0)) || word="registry_probe exists failed with $status: $word"
  echo "$word"
}
run() { zv_run "$exe" "$@"; }

# Without a valid switch: -1 (255 as it reaches us), and nothing is touched.
reset
probe "$probe14" 1
for line in "" "C:/tools/x.txt" "-x -i" "install"; do
  if [[ -z "$line" ]]; then run; else run "$line"; fi
  zv_check "exit code of '$line'" 255 "$zv_status"
done
zv_check "keys after invalid switches" nnnnn "$(keys)"

# No installation present: exit code 0, nothing written.
reset
run -i
zv_check "exit code of -i without probes" 0 "$zv_status"
zv_check "no installation: nothing written" no "$(zv_key_exists "$office")"

# Only 14.0 present: its three keys with their values, 12.0 untouched.
reset
probe "$probe12" 0
probe "$probe14" 1
run -i
zv_check "exit code of -i with 14.0 only" 0 "$zv_status"
zv_check "keys with 14.0 only" nnyyy "$(keys)"
zv_check "12.0 tree untouched" no "$(zv_key_exists "$probe12\\Search")"
# The texts are stored with their terminating zero, as REG_SZ data is.
check_14_values() {
  zv_check "server extension 14.0 default" "$(sz "$clsid")" "$(stored "$server14" "")"
  zv_check "shared extension 14.0 default" "$(sz "$clsid")" "$(stored "$shared14" "")"
  zv_check "filter type Extension" "$(sz .pdf)" "$(stored "$type14" Extension)"
  zv_check "filter type FileTypeBucket" "4 4 01000000" "$(stored "$type14" FileTypeBucket)"
  zv_check "filter type MimeTypes" "$(sz application/pdf)" "$(stored "$type14" MimeTypes)"
}
check_14_values

# Both present; the switch letter in either case, and installing twice
# leaves the same state.
probe "$probe12" 1
run /Install
zv_check "exit code of /Install" 0 "$zv_status"
run -i
zv_check "exit code of a second -i" 0 "$zv_status"
zv_check "keys with both" yyyyy "$(keys)"
zv_check "server extension 12.0 default" "$(sz "$clsid")" "$(stored "$server12" "")"
zv_check "shared extension 12.0 default" "$(sz "$clsid")" "$(stored "$shared12" "")"
check_14_values

# Removal: the two server extension keys and the filter type key go, the
# shared extension keys and the probes stay; removing again is no failure.
run -u
zv_check "exit code of -u" 0 "$zv_status"
zv_check "keys after -u" nynny "$(keys)"
zv_check "probe 12.0 after -u" "REG_DWORD 0x1" "$(zv_value "$probe12" OfficeServerSearch)"
zv_check "probe 14.0 after -u" "REG_DWORD 0x1" "$(zv_value "$probe14" OfficeServerSearch)"
run /u
zv_check "exit code of a second /u" 0 "$zv_status"

# Another product's filter registered for .pdf is not ours to remove.
other='{00000000-1111-2222-3333-444444444444}'
run -i
zv_reg add "$server12" /ve /d "$other" /f
run -u
zv_check "exit code of -u beside another filter" 0 "$zv_status"
zv_check "keys after -u beside another filter" yynny "$(keys)"
zv_check "the other filter's registration" "$(sz "$other")" "$(stored "$server12" "")"

# A step that fails gives exit code 1; the steps after it are still made.
# Installing: the server extension 14.0 key may be read but not written.
reset
probe "$probe12" 0
probe "$probe14" 1
zv_reg add "$server14" /ve /d "$other" /f
access "$server14" read
run -i
zv_check "exit code of -i with a key it may not write" 1 "$zv_status"
zv_check "the key it may not write" "$(sz "$other")" "$(stored "$server14" "")"
zv_check "the steps after the failing one" "$(sz application/pdf) $(sz "$clsid")" \
  "$(stored "$type14" MimeTypes) $(stored "$shared14" "")"
access "$server14" all
# Removing: a subkey keeps the server extension 14.0 key from being deleted.
run -i
zv_reg add "$server14\\Blocking" /f
run -u
zv_check "exit code of -u with a key it cannot delete" 1 "$zv_status"
zv_check "keys after -u with a key it cannot delete" nnyny "$(keys)"

reset
zv_finish
