# sendpdf.dll under Wine: registration through regsvr32 against the prefix's
# registry (machine-wide, per user, removal), the type library through the
# system's loader, and the context menu as Explorer builds and invokes it,
# with the stand-in editor recording what it was started with.
# Usage: sendpdf_wine.sh sendpdf.dll explorer_harness.exe editor_stand_in.exe
set -euo pipefail
source "$(dirname "$0")/../../../scripts/wine/lib.sh"
dll="$1"
harness="$2"
editor="$3"

# The installation: the server in a subfolder of it, the editor in it.
drive="$WINEPREFIX/drive_c"
root="$drive/zvsendpdf"
install='C:\zvsendpdf\Zelvo'
module="$install\\bin\\sendpdf.dll"
record_dir="$root/record"
rm -rf "$root"
mkdir -p "$root/Zelvo/bin" "$record_dir"
cp "$dll" "$root/Zelvo/bin/sendpdf.dll"
cp "$editor" "$root/Zelvo/Zelvo KestravPDF.exe"
export ZV_EDITOR_RECORD='C:\zvsendpdf\record'

clsid='{C5269811-4A29-4818-A4BB-111F9FC63A5F}'
libid='{F40A6788-6700-4A98-A209-0A91DB61498E}'
iid='{B1DD6DAA-B816-4A3D-8582-4276DE2794AB}'
appid='{2EAE6086-084B-4C42-B2CA-B30549B3D047}'
automation_proxy='{00020424-0000-0000-C000-000000000046}'
machine='HKLM\Software\Classes'
user='HKCU\Software\Classes'
handlers='*\ShellEx\ContextMenuHandlers'

regsvr() {
  zv_run "$zv_regsvr32_exe" /s "$@" "$module"
}

# What registration writes, below the classes root given: each tree whole,
# so a value or key too many shows as well as one missing.
check_registered() {  # ROOT WHAT
  local base="$1" what="$2"
  zv_check "$what: class key" "KEY
    (Default)    REG_SZ    ConvertToPDF Class
KEY\\InprocServer32
    (Default)    REG_SZ    $module
    ThreadingModel    REG_SZ    Apartment
KEY\\ProgID
    (Default)    REG_SZ    Sendpdf.ConvertToP.1
KEY\\Programmable
KEY\\TypeLib
    (Default)    REG_SZ    $libid
KEY\\VersionIndependentProgID
    (Default)    REG_SZ    Sendpdf.ConvertToPDF" "$(zv_tree "$base\\CLSID\\$clsid")"
  zv_check "$what: handler key" "KEY
    (Default)    REG_SZ    $clsid" "$(zv_tree "$base\\$handlers\\Zelvo_ConvertToPDF")"
  zv_check "$what: application id" "KEY
    (Default)    REG_SZ    Sendpdf" "$(zv_tree "$base\\AppID\\$appid")"
  zv_check "$what: Sendpdf.DLL" "KEY
    AppID    REG_SZ    $appid" "$(zv_tree "$base\\AppID\\Sendpdf.DLL")"
  zv_check "$what: type library" "KEY\\1.0
    (Default)    REG_SZ    Sendpdf 1.0 Type Library
KEY\\1.0\\0
KEY\\1.0\\0\\win64
    (Default)    REG_SZ    $module
KEY\\1.0\\FLAGS
    (Default)    REG_SZ    0
KEY\\1.0\\HELPDIR
    (Default)    REG_SZ    $install\\bin" "$(zv_tree "$base\\TypeLib\\$libid")"
  zv_check "$what: interface" "KEY
    (Default)    REG_SZ    IConvertToPDF
KEY\\ProxyStubClsid
    (Default)    REG_SZ    $automation_proxy
KEY\\ProxyStubClsid32
    (Default)    REG_SZ    $automation_proxy
KEY\\TypeLib
    (Default)    REG_SZ    $libid
    Version    REG_SZ    1.0" "$(zv_tree "$base\\Interface\\$iid")"
}

# Removal takes the server's keys and leaves the shared ones.
check_removed() {  # ROOT WHAT
  local base="$1" what="$2" key
  for key in "CLSID\\$clsid" "$handlers\\Zelvo_ConvertToPDF" "AppID\\$appid" 'AppID\Sendpdf.DLL' \
             "TypeLib\\$libid" "Interface\\$iid"; do
    zv_check "$what: $key removed" no "$(zv_key_exists "$base\\$key")"
  done
  for key in CLSID '*' '*\ShellEx' "$handlers" AppID; do
    zv_check "$what: $key kept" yes "$(zv_key_exists "$base\\$key")"
  done
}

# --- Machine-wide registration, twice: replaced keys lose what was added.
regsvr
zv_check "regsvr32 exit code" 0 "$zv_status"
check_registered "$machine" "machine"
zv_reg add "$machine\\CLSID\\$clsid\\Stray" /ve /d x /f
zv_reg add "$machine\\$handlers\\Zelvo_ConvertToPDF" /v Stray /d x /f
regsvr
zv_check "second regsvr32 exit code" 0 "$zv_status"
check_registered "$machine" "machine, registered twice"
zv_check "per-user keys without /i:user" no "$(zv_key_exists "$user\\CLSID\\$clsid")"

harness() {  # prints the harness's report
  wine "$harness" "$@" </dev/null 2>/dev/null | tr -d '\r'
}

# --- The type library in the image, read by the system's loader, and found
# through the registered keys.
zv_check "type library" "LoadTypeLibEx 0x00000000
version 1.0 libid ok
library SendpdfLib | Sendpdf 1.0 Type Library
IConvertToPDF dispatch dual IConvertToPDF | IConvertToPDF Interface
ConvertToPDF coclass ConvertToPDF | ConvertToPDF Class
LoadRegTypeLib 0x00000000" "$(harness typelib "$module")"

# --- Menus. The menu holds "Open" (id 1); the handler's items go at index 1
# with command ids from 100.
languages='HKCU\Software\Zelvo Software\Zelvo KestravPDF 6.0\Preferences\Languages'
install_key='HKLM\SOFTWARE\Wow6432Node\Zelvo Software\Zelvo KestravPDF'
zv_reg add "$install_key" /v InstallPath /d "$install" /f

menu_of() {  # the report of a menu: the handler's result and the items
  local convert="$1" combine="$2"
  printf '%s\n' "CoCreateInstance 0x00000000" "Initialize 0x00000000" "IContextMenu 0x00000000" \
    "QueryContextMenu 0x00000004" "items 4" "item 0 id 1 enabled bitmaps none none text Open" \
    "item 1 id 101 separator" "item 2 id 102 enabled bitmaps 16x16x24 16x16x24 text $convert" \
    "item 3 id 103 enabled bitmaps 16x16x24 16x16x24 text $combine"
}
unchanged_menu="CoCreateInstance 0x00000000
Initialize 0x00000000
IContextMenu 0x00000000
QueryContextMenu 0x00000000
items 1
item 0 id 1 enabled bitmaps none none text Open"
not_implemented="GetCommandString 0x80004001"
english="$(menu_of "Convert to PDF in Zelvo KestravPDF" "Combine supported files in Zelvo KestravPDF...")"

# No language chosen and no language file: the image's own string table.
zv_check "menu, English from the string table" "$english
$not_implemented" "$(harness menu 'C:\docs\report.PDF' 'C:\docs\notes.txt' 'C:\docs\archive.zip')"
zv_check "menu of archive.zip" "$unchanged_menu
$not_implemented" "$(harness menu 'C:\docs\archive.zip')"
zv_check "menu of a dotted folder's README" "$unchanged_menu
$not_implemented" "$(harness menu 'C:\docs\1.2\README')"
zv_check "menu for the default verb only" "$unchanged_menu
$not_implemented" "$(harness menu --default-only 'C:\docs\notes.txt')"

# French, chosen through the registry, from an RC4-enciphered language file
# (enciphered here by an RC4 apart from the project's, with the key's default).
french_convert="Convertir en PDF dans Zelvo KestravPDF"
french_combine="Fusionner les fichiers acceptés dans Zelvo KestravPDF..."
mkdir -p "$root/Zelvo/lang/fr_fr"
french_xml="<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<Language><Strings><Item id=\"102\" text=\"$french_convert\"/><Item id=\"104\" text=\"$french_combine\"/></Strings></Language>"
rc4="$(dirname "$0")/../../../scripts/resources/rc4.py"
printf '%s' "$french_xml" | python3 "$rc4" 'Quill Cipher Locale Bundles' >"$root/Zelvo/lang/fr_fr/lang_fr_fr.xml"
zv_reg add "$languages" /v nChooseLan /d 1 /f
zv_reg add "$languages" /v langid /d 49014 /f
zv_check "menu in French" "$(menu_of "$french_convert" "$french_combine")
$not_implemented" "$(harness menu 'C:\docs\notes.txt')"
# The same text stored plain under the table's name is deciphered into
# nonsense: the fallback texts.
printf '%s' "$french_xml" >"$root/Zelvo/lang/fr_fr/lang_fr_fr.xml"
zv_check "menu with a plain language file" "$english
$not_implemented" "$(harness menu 'C:\docs\notes.txt')"
zv_reg delete "$languages" /f

# --- Invoking. The list file is left in the temporary folder; the stand-in
# editor records its command line, its arguments and the list file's bytes.
list_files() { find "$drive/users" -iname 'zel*.tmp' | sort; }
invoke() {  # invoke VERB FILE...: the harness's report, after the editor (if started) is done
  rm -f "$record_dir"/*
  harness invoke "$@"
}
wait_for_editor() {
  local waited=0
  while [[ ! -e "$record_dir/done" ]] && ((waited < 300)); do
    sleep 0.1
    waited=$((waited + 1))
  done
  [[ -e "$record_dir/done" ]] && echo started || echo "not started"
}
# The harness counts the processes the handler started (ended ones too) and
# shows the share mode the list file was opened with: none.
invoked="$english
InvokeCommand 0x00000000
processes started 1
list file opened with share mode 0x00000000
$not_implemented"

before="$(list_files)"
zv_check "invoke Convert" "$invoked" "$(invoke 2 'C:\a.txt' 'C:\b.txt' 'C:\c.txt')"
zv_check "editor started by Convert" started "$(wait_for_editor)"
new_list="$(comm -13 <(echo "$before") <(list_files))"
zv_check "one new list file" 1 "$(grep -c . <<<"$new_list" || true)"
list_name="$(basename "$new_list")"
[[ "$list_name" =~ ^zel[0-9A-Fa-f]+\.tmp$ ]] && name_ok=yes || name_ok="no: $list_name"
zv_check "list file name" yes "$name_ok"
list_path="$(sed -n 3p "$record_dir/arguments.txt")"
zv_check "arguments" "$install\\Zelvo KestravPDF.exe
-converttopdf
$list_path" "$(cat "$record_dir/arguments.txt")"
zv_check "list file path ends in its name" yes "$([[ "$list_path" == *"\\$list_name" ]] && echo yes || echo no)"
zv_check "command line" "\"$install\\Zelvo KestravPDF.exe\" -converttopdf \"$list_path\"" \
  "$(cat "$record_dir/command-line.txt")"
zv_check "list file size" 52 "$(stat -c %s "$record_dir/list.bin")"
expected_list="$(printf '%s' 'C:\a.txt|C:\b.txt|C:\c.txt' | iconv -f UTF-8 -t UTF-16LE | od -An -tx1)"
zv_check "list file bytes" "$expected_list" "$(od -An -tx1 "$record_dir/list.bin")"
zv_check "list file left in place" "$expected_list" "$(od -An -tx1 "$new_list")"

zv_check "invoke Combine" "$invoked" "$(invoke 3 'C:\docs\report.PDF' 'C:\docs\archive.zip')"
zv_check "editor started by Combine" started "$(wait_for_editor)"
zv_check "Combine switch" -combinetopdf "$(sed -n 2p "$record_dir/arguments.txt")"
expected_list="$(printf '%s' 'C:\docs\report.PDF' | iconv -f UTF-8 -t UTF-16LE | od -An -tx1)"
zv_check "Combine list: the accepted file only" "$expected_list" "$(od -An -tx1 "$record_dir/list.bin")"

# Refused: a text verb, the separator's offset, no accepted file. Each is
# checked on its own: no process started, no list file written.
refused="InvokeCommand 0x80070057
processes started 0"
check_refused() {  # WHAT MENU VERB FILE...
  local what="$1" menu="$2" before
  shift 2
  before="$(list_files)"
  zv_check "$what" "$menu
$refused
$not_implemented" "$(invoke "$@")"
  zv_check "$what: no list file" "$before" "$(list_files)"
  zv_check "$what: no editor record" no "$([[ -e "$record_dir/done" ]] && echo yes || echo no)"
}
check_refused "invoke a text verb" "$english" open 'C:\a.txt'
check_refused "invoke the separator" "$english" 1 'C:\a.txt'
check_refused "invoke without accepted files" "$unchanged_menu" 2 'C:\docs\archive.zip'

# --- Removal.
regsvr /u
zv_check "regsvr32 /u exit code" 0 "$zv_status"
check_removed "$machine" "machine"

# --- Per user: DllInstall with "user" (regsvr32 /n /i:user) writes below
# HKEY_CURRENT_USER's classes only. (Wine's COM looks classes up among the
# machine's classes only, so the harness cannot create the class from there.)
regsvr /n /i:user
zv_check "regsvr32 /n /i:user exit code" 0 "$zv_status"
check_registered "$user" "per user"
zv_check "machine keys with /i:user" no "$(zv_key_exists "$machine\\CLSID\\$clsid")"
regsvr /u /n /i:user
zv_check "regsvr32 /u /n /i:user exit code" 0 "$zv_status"
check_removed "$user" "per user"

# "users" is not "user": machine-wide.
regsvr /n /i:users
zv_check "regsvr32 /n /i:users exit code" 0 "$zv_status"
zv_check "class key with /i:users" yes "$(zv_key_exists "$machine\\CLSID\\$clsid")"
zv_check "per-user class key with /i:users" no "$(zv_key_exists "$user\\CLSID\\$clsid")"
regsvr /u /n /i:users
check_removed "$machine" "machine, /i:users"

rm -rf "$root"
zv_finish
