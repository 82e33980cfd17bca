# Helpers for the Windows test stage's scripts, which run under Wine in the
# prefix named by WINEPREFIX (see zv_wine_test in cmake/zv_windows.cmake).
# Source it, make checks, and end with `zv_finish`.

: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
zv_passed=0
zv_failed=0

# Wine's own programs are started by their path in the prefix's system
# folder. Given by a bare name, the loader hands them to start.exe, which
# starts them through the shell (shell32 and user32, beside the desktop
# process the GUI tests bring up and Wine ends when idle), waits for them
# and passes their exit code on: a second process between the script and
# the answer, with its own start-up to go wrong under load.
zv_reg_exe='C:\windows\system32\reg.exe'
zv_regsvr32_exe='C:\windows\system32\regsvr32.exe'

# Runs a Windows program; its exit code (the low byte, as Wine passes it on)
# is left in zv_status.
zv_run() {
  zv_status=0
  wine "$@" </dev/null >/dev/null 2>&1 || zv_status=$?
}

zv_check() {  # zv_check WHAT EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then
    zv_passed=$((zv_passed + 1))
  else
    zv_failed=$((zv_failed + 1))
    printf 'FAIL: %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
  fi
}

# "yes" or "no"; anything else is reported and counts as neither. Exit code
# 1 alone is not "no": reg gives it for every failure, and Wine for a
# command that could not run; only reg's own words say the key is missing.
zv_key_exists() {
  local status=0 said file
  # Through a file: a pipe would stay open in the Wine processes that
  # outlive the command (services.exe...), and its reader would never end.
  file="$(mktemp)"
  LC_ALL=C wine "$zv_reg_exe" query "$1" </dev/null >"$file" 2>&1 || status=$?
  said="$(tr -d '\r' <"$file")"
  rm -f "$file"
  case "$status" in
    0) echo yes ;;
    1) if [[ "$said" == *"Unable to find the specified registry key"* ]]; then
         echo no
       else
         echo "reg query failed with 1: $said"
       fi ;;
    *) echo "reg query failed with $status" ;;
  esac
}

# "TYPE DATA" of a value as reg shows it, or "missing"; an empty name is the
# key's default value.
zv_value() {
  local which=(/v "$2")
  [[ -z "$2" ]] && which=(/ve)
  local out status=0
  out="$(wine "$zv_reg_exe" query "$1" "${which[@]}" </dev/null 2>/dev/null)" || status=$?
  if ((status == 1)); then
    echo missing
    return
  fi
  # reg writes CRLF lines; a value line is "    NAME    TYPE    DATA".
  tr -d '\r' <<<"$out" | sed -n 's/^    .*    \(REG_[A-Z_]*\)    \(.*\)$/\1 \2/p' | head -n 1
}

# A key's whole subtree as reg shows it (CRs and blank lines dropped), the
# key's own name written as KEY, so that trees under different roots compare;
# "missing" when the key does not exist. Give the root as HKLM, HKCU or HKCR.
zv_tree() {
  local out status=0
  out="$(wine "$zv_reg_exe" query "$1" /s </dev/null 2>/dev/null)" || status=$?
  if ((status == 1)); then
    echo missing
    return
  fi
  local top="$1"
  case "$top" in
    HKLM\\*) top="HKEY_LOCAL_MACHINE${top#HKLM}" ;;
    HKCU\\*) top="HKEY_CURRENT_USER${top#HKCU}" ;;
    HKCR\\*) top="HKEY_CLASSES_ROOT${top#HKCR}" ;;
  esac
  # Through the environment: awk -v would take the backslashes as escapes.
  tr -d '\r' <<<"$out" | ZV_TOP="$top" awk 'BEGIN { top = ENVIRON["ZV_TOP"] }
    NF == 0 { next } index($0, top) == 1 { $0 = "KEY" substr($0, length(top) + 1) } { print }'
}

zv_reg() {  # runs reg quietly, failing the script when it fails
  if ! wine "$zv_reg_exe" "$@" </dev/null >/dev/null 2>&1; then
    echo "reg $* failed" >&2
    exit 1
  fi
}

zv_finish() {
  echo "${zv_passed} passed, ${zv_failed} failed"
  ((zv_failed == 0))
}
