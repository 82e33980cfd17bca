# searchreg.exe under Wine against the prefix's real registry.
# Usage: searchreg_wine.sh PATH/TO/searchreg.exe
set -euo pipefail
source "$(dirname "$0")/../../scripts/wine/lib.sh"
exe="$1"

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
probe() { zv_reg add "$1" /v OfficeServerSearch /t REG_DWORD /d "$2" /f; }
keys() {  # which of the five keys exist, as a word of y and n (? when reg failed)
  local word="" key
  for key in "$server12" "$shared12" "$server14" "$type14" "$shared14"; do
    case "$(zv_key_exists "$key")" in
      yes) word+=y ;;
      no) word+=n ;;
      *) word+="?" ;;
    esac
  done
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
check_14_values() {
  zv_check "server extension 14.0 default" "REG_SZ $clsid" "$(zv_value "$server14" "")"
  zv_check "shared extension 14.0 default" "REG_SZ $clsid" "$(zv_value "$shared14" "")"
  zv_check "filter type Extension" "REG_SZ .pdf" "$(zv_value "$type14" Extension)"
  zv_check "filter type FileTypeBucket" "REG_DWORD 0x1" "$(zv_value "$type14" FileTypeBucket)"
  zv_check "filter type MimeTypes" "REG_SZ application/pdf" "$(zv_value "$type14" MimeTypes)"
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
zv_check "server extension 12.0 default" "REG_SZ $clsid" "$(zv_value "$server12" "")"
zv_check "shared extension 12.0 default" "REG_SZ $clsid" "$(zv_value "$shared12" "")"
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

zv_finish
