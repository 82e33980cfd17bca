# Corvel: the core library's start-up and exit, step by step: the codec module
# set (with the modules built so far), the graphics module linked to it, the
# PDF module set linked to it, then their destruction in reverse order.
set -euo pipefail
echo "--- corvel -v"
"$ZV_BUILD/corvel/corvel" -v
echo "exit code $? (clean start-up and exit)"
