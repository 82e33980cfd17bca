# The packed-resource manager: a resource table packed at build time from
# tools/resource_demo.rc (windres, then run-length and flate), read through
# the manager: its strings and menu printed, its bitmap and icon written as
# PNG pictures into the folder named below (build/demo/resources beside the
# build, or resources under ZV_DEMO_OUT).
set -euo pipefail
source "$(dirname "$0")/lib/demo_out.bash" resources
table="$ZV_BUILD/tools/resource_demo_table"
echo "--- resource_demo over $table/sample.index"
"$ZV_BUILD/tools/resource_demo" "$table/sample.index" "$table/sample.payload" "$out"
echo "--- pictures in $out"
