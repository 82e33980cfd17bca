# Sendpdf: registered into a registry file of its own, its context menu shown
# by shellsim for a few files (one not accepted) in English and then in French
# (a language file enciphered here), "Convert" invoked, and what the stand-in
# editor received.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ZV_REGISTRY_FILE="$work/registry.reg"
export TMPDIR="$work/tmp"
shellsim="$ZV_BUILD/shellsim/shellsim"
install="$work/Zelvo KestravPDF"
module="$install/shellext/libsendpdf.so"
mkdir -p "$install/shellext" "$TMPDIR" "$work/files"
cp "$ZV_BUILD/sendpdf/libsendpdf.so" "$module"
# Keys that hold values, with their values.
show() { awk 'NR==1{next} /^\[/{key=$0; next} /^$/{next} {if (key) {print key; key=""} print "    " $0}' "$1"; }

# The stand-in editor, one folder above the extension's: it records its
# command line and the list file it was given.
cat > "$install/Zelvo KestravPDF.exe" <<SH
#!/bin/sh
{ echo "program: \$0"; for a in "\$@"; do echo "argument: \$a"; done; } > "$work/received.part"
cp "\$2" "$work/received.lst"
mv "$work/received.part" "$work/received"
SH
chmod +x "$install/Zelvo KestravPDF.exe"
cd "$work/files"
touch report.PDF notes.txt budget.xlsx archive.zip

echo "--- shellsim register"
"$shellsim" register "$module"
show "$ZV_REGISTRY_FILE" | sed "s|$work|<work>|g"

cat >> "$ZV_REGISTRY_FILE" <<REG

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Zelvo Software\\Zelvo KestravPDF]
"InstallPath"="$install"
REG
echo "--- shellsim menu (English: no language file, the extension's own texts; debug output shown)"
ZV_DEBUG_OUTPUT=- "$shellsim" menu "$module" report.PDF notes.txt budget.xlsx archive.zip 2>&1

echo "--- the French language file, enciphered with the language-file key"
mkdir -p "$install/lang/fr_fr"
french="$install/lang/fr_fr/lang_fr_fr.xml"
python3 "$here/../resources/rc4.py" "Quill Cipher Locale Bundles" >"$french" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Language name="French">
  <Strings>
    <Item id="102" text="Convertir en PDF avec Zelvo KestravPDF"/>
    <Item id="104" text="Combiner les fichiers pris en charge dans Zelvo KestravPDF..."/>
  </Strings>
</Language>
XML
echo "$(stat -c %s "$french") bytes, starting $(head -c 8 "$french" | od -An -tx1 | tr -d ' ')"
cat >> "$ZV_REGISTRY_FILE" <<'REG'

[HKEY_CURRENT_USER\Software\Zelvo Software\Zelvo KestravPDF 6.0\Preferences\Languages]
"nChooseLan"="1"
"langid"="49014"
REG
echo "--- shellsim menu (French chosen: nChooseLan 1, langid 49014)"
"$shellsim" menu "$module" report.PDF notes.txt budget.xlsx archive.zip

echo "--- shellsim invoke 2 (Convert)"
"$shellsim" invoke "$module" 2 report.PDF notes.txt budget.xlsx archive.zip | tail -n 1
for _ in $(seq 200); do [[ -f "$work/received" ]] && break; sleep 0.05; done
echo "the editor received:"
sed "s|$work|<work>|g" "$work/received"
python3 - "$work/received.lst" "$work" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
print("list file: %d bytes of UTF-16LE, no byte-order mark: %s" % (len(data), data.decode("utf-16-le").replace(sys.argv[2], "<work>")))
PY

echo "--- shellsim unregister"
"$shellsim" unregister "$module"
show "$ZV_REGISTRY_FILE" | sed "s|$work|<work>|g"
