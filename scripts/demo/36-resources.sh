# The packed-resource manager: a resource table packed at build time from
# tools/resource_demo.rc (windres, then run-length and flate), read through
# the manager: its strings and menu printed, its bitmap and icon written as
# PNG pictures into the folder named below (ZV_DEMO_OUT, by default
# build/demo/resources beside the build).
set -euo pipefail
out="${ZV_DEMO_OUT:-$ZV_BUILD/../demo/resources}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
table="$ZV_BUILD/tools/resource_demo_table"
echo "--- resource_demo over $table/sample.index"
"$ZV_BUILD/tools/resource_demo" "$table/sample.index" "$table/sample.payload" "$out"
echo "--- pictures in $out"
