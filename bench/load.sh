#!/usr/bin/env bash
# Request rate of the small JSON endpoints under h2load, HTTP/2 and HTTP/1.1,
# against nginx serving the same bytes as static files over TLS.
#
#   bench/load.sh [REQUESTS]      (default 100000 per run)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

requests=${1:-100000}
build_release
work=$(mktemp -d "${TMPDIR:-/tmp}/vimo-load-bench-XXXXXX")
trap 'stop_servers; rm -rf "$work"' EXIT
mkdir -p "$work/share" "$work/docroot/vimo/v1"

start_companion "$work" "$work/share"
# The same answers as static files for nginx.
curl -sk "https://127.0.0.1:$our_port/vimo/v1/info" >"$work/docroot/vimo/v1/info"
curl -sk -H "authorization: $token" "https://127.0.0.1:$our_port/vimo/v1/shares" >"$work/docroot/vimo/v1/shares"
start_nginx "$work" "$work/docroot"

# h2load prints "finished in 1.23s, 81234.56 req/s, ..." and the status counts.
run_h2load() {
    local port=$1; shift
    h2load -n "$requests" "$@" -H "authorization: $token" \
        "https://127.0.0.1:$port/vimo/v1/info" "https://127.0.0.1:$port/vimo/v1/shares" >"$work/h2load.out"
    local failed rps
    failed=$(awk '/^requests:/ { for (i = 1; i <= NF; i++) if ($i ~ /^failed/) print $(i-1) }' "$work/h2load.out")
    rps=$(awk '/^finished in/ { gsub(",", "", $4); print $4 }' "$work/h2load.out")
    echo "$rps $failed"
}

printf '%-34s %14s %14s %8s %s\n' "run ($requests requests)" "ours req/s" "nginx req/s" "ratio" "failed (ours/nginx)"
for mode in "h2:-c 10 -m 10" "h2:-c 50 -m 20" "http/1.1:--h1 -c 64"; do
    label=${mode%%:*}
    read -r -a args <<<"${mode#*:}"
    read -r ours ours_failed < <(run_h2load "$our_port" "${args[@]}")
    read -r theirs theirs_failed < <(run_h2load "$nginx_port" "${args[@]}")
    printf '%-34s %14s %14s %8s %s/%s\n' "$label ${mode#*:}" "$ours" "$theirs" "$(ratio "$ours" "$theirs")" \
        "$ours_failed" "$theirs_failed"
done
echo "peak RSS of companion-serve: $(awk '/VmHWM/ { print $2, $3 }' "/proc/$our_pid/status")"
