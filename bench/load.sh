#!/usr/bin/env bash
# Request rate of the small JSON endpoints under h2load, HTTP/2 and HTTP/1.1,
# against nginx serving the same bytes as static files over TLS.
#
#   bench/load.sh [REQUESTS]      (default 100000 per run)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

requests=${1:-100000}
prepare load
mkdir -p "$work/share" "$work/docroot/vimo/v1"

start_companion "$work" "$work/share"
# The same answers as static files for nginx.
curl -sk "https://127.0.0.1:$our_port/vimo/v1/info" >"$work/docroot/vimo/v1/info"
curl -sk -H "authorization: $token" "https://127.0.0.1:$our_port/vimo/v1/shares" >"$work/docroot/vimo/v1/shares"
start_nginx "$work" "$work/docroot"

rounds=${ROUNDS:-3}

# h2load prints "finished in 1.23s, 81234.56 req/s, ..."; any failed request
# fails the benchmark.
rate() {
    local port=$1; shift
    h2load -n "$requests" "$@" -H "authorization: $token" \
        "https://127.0.0.1:$port/vimo/v1/info" "https://127.0.0.1:$port/vimo/v1/shares" >"$work/h2load.out"
    if ! grep -q "$requests succeeded, 0 failed, 0 errored, 0 timeout" "$work/h2load.out"; then
        echo "failed requests on port $port:" >&2
        cat "$work/h2load.out" >&2
        exit 1
    fi
    awk '/^finished in/ { gsub(",", "", $4); print $4 }' "$work/h2load.out"
}

echo "$requests requests per run, median of $rounds alternating rounds, zero failures required"
printf '%-36s %12s %12s %7s\n' "run" "ours req/s" "nginx req/s" "ratio"
compare "h2, 10 conns x 10 streams" "$rounds" rate "$our_port" -c 10 -m 10 -- rate "$nginx_port" -c 10 -m 10
compare "h2, 50 conns x 20 streams" "$rounds" rate "$our_port" -c 50 -m 20 -- rate "$nginx_port" -c 50 -m 20
compare "http/1.1, 64 conns" "$rounds" rate "$our_port" --h1 -c 64 -- rate "$nginx_port" --h1 -c 64
echo "peak RSS of companion-serve: $(awk '/VmHWM/ { printf "%.1f MiB", $2 / 1024 }' "/proc/$our_pid/status")"
