# Sourced by the demonstrations in the simulated host:
#   source "$(dirname "$0")/lib/hostsim_demo.bash" [NAME]
# Stops at the first failure, gives a scratch folder $work (removed on exit),
# the plug-in $plugin and, with NAME, the picture folder $out (lib/demo_out.bash).
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
plugin="$ZV_BUILD/pagewright/libpagewright.so"
if (($# > 0)); then
  source "$(dirname "${BASH_SOURCE[0]}")/demo_out.bash" "$1"
fi

# hostsim_run ARGS...: `hostsim run` with the plug-in and ARGS, quietly; when it
# fails, its standard error is shown and the demonstration stops.
hostsim_run() {
  "$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" "$@" > /dev/null 2> "$work/stderr.txt" ||
    { cat "$work/stderr.txt" >&2; exit 1; }
}
