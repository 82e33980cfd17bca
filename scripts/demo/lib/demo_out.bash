# Sourced by each demonstration that writes pictures:
#   source "$(dirname "$0")/lib/demo_out.bash" NAME
# Gives $out, the demonstration's own folder as an absolute path: NAME under
# ZV_DEMO_OUT, by default under build/demo beside the build; made when
# missing. Nothing in it is removed: a demonstration only replaces the files
# it writes, so a folder of the person's own given as ZV_DEMO_OUT keeps them.
out="${ZV_DEMO_OUT:-$ZV_BUILD/../demo}/$1"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
