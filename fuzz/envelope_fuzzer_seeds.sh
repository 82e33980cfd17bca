#!/usr/bin/env bash
# Remakes the seeds of envelope_fuzzer (fuzz/corpus/envelope_fuzzer/) with the
# openssl command line: the kinds of files the envelope tests make, with
# 1024-bit keys so that each run of the target stays quick.
# Usage: fuzz/envelope_fuzzer_seeds.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/fuzz/corpus/envelope_fuzzer"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
for name in alice bob carol; do
  openssl req -x509 -newkey rsa:1024 -nodes -days 36500 -subj "/CN=$name" -keyout "$name.key" \
    -out "$name.crt" 2>/dev/null
done
cat bob.crt bob.key > bob.pem
openssl x509 -in carol.crt -outform DER -out carol.der
openssl pkey -in carol.key -outform DER -out carol.key.der
openssl pkcs12 -export -inkey bob.key -in bob.crt -passout pass:secret -out bob.p12
head -c 24 /dev/urandom > content24
head -c 25 /dev/urandom > content25
openssl cms -encrypt -binary -aes256 -outform DER -in content24 -out to-alice-bob alice.crt bob.crt
openssl cms -encrypt -binary -aes256 -outform DER -in content25 -out long-to-bob bob.crt
openssl cms -encrypt -binary -aes256 -keyid -outform DER -in content24 -out keyid-to-carol carol.crt
touch none

# seed NAME FLAGS STORE_A STORE_B PKCS12 MESSAGE
seed() {
  python3 - "$out/$1" "$2" "$3" "$4" "$5" "$6" <<'PY'
import struct, sys
path, flags, *files = sys.argv[1:]
parts = [open(f, 'rb').read() for f in files]
with open(path, 'wb') as out:
    out.write(bytes([int(flags)]))
    for part in parts[:3]:
        out.write(struct.pack('<H', len(part)) + part)
    out.write(parts[3])
PY
}
rm -rf "$out"
mkdir -p "$out"
seed pem-pair-and-pkcs12 3 bob.pem none bob.p12 to-alice-bob
seed pem-files-first-recipient 1 alice.crt alice.key none to-alice-bob
seed der-key-identifier 1 carol.der carol.key.der none keyid-to-carol
seed content-past-limit 3 bob.crt bob.key bob.p12 long-to-bob
seed small-capacity 7 bob.pem none bob.p12 to-alice-bob
seed certificate-without-key 1 carol.der none none keyid-to-carol
