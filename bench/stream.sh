#!/usr/bin/env bash
# Streaming throughput and memory: a 1 GiB file served by companion-serve and
# by nginx over TLS on loopback, measured in the same run.
#   - one stream with curl --http1.1 and curl --http2
#   - 8 parallel range streams with h2load (HTTP/2 and HTTP/1.1)
#   - server CPU for the bytes served, and peak RSS of companion-serve while
#     200 range streams are open at once
# Each figure is the median of alternating rounds (ROUNDS, default 5).
#
#   bench/stream.sh [SIZE_MIB]     (default 1024)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

size_mib=${1:-1024}
prepare stream
mkdir -p "$work/share"
file=$work/share/movie.mkv
echo "writing a ${size_mib} MiB file of random bytes"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$file"
cat "$file" >/dev/null  # into the page cache for both servers

start_companion "$work" "$work/share"
start_nginx "$work" "$work/share"
ours_url="https://127.0.0.1:$our_port/vimo/v1/stream?share=media&path=movie.mkv"
nginx_url="https://127.0.0.1:$nginx_port/movie.mkv"

rounds=${ROUNDS:-5}

# One single-stream download, in MB/s (10^6 bytes).
single() {
    local flag=$1 url=$2
    curl -sk "$flag" -H "authorization: $token" -o /dev/null -w '%{speed_download}\n' "$url" |
        awk '{ printf "%.0f", $1 / 1e6 }'
}

# h2load over 8 connections, each request a 256 MiB range; MB/s from its report.
parallel() {
    local url=$1; shift
    local out
    out=$(h2load -n 8 -c 8 "$@" -H "authorization: $token" -H "range: bytes=0-268435455" "$url")
    if ! grep -q "8 succeeded, 0 failed" <<<"$out"; then
        echo "h2load failed: $out" >&2
        echo 0
        return
    fi
    awk '/^finished in/ { v = $6; u = $7; gsub(",", "", u);
                          if (u ~ /^GB/) v *= 1000; else if (u ~ /^KB/) v /= 1000; printf "%.0f", v }' <<<"$out"
}

echo "median of $rounds alternating rounds each"
ours_cpu0=$(cpu_seconds "$our_pid"); nginx_cpu0=$(cpu_seconds "$nginx_pid")
printf '%-36s %12s %12s %7s\n' "run" "ours MB/s" "nginx MB/s" "ratio"
compare "1 stream, curl --http1.1" "$rounds" single --http1.1 "$ours_url" -- single --http1.1 "$nginx_url"
compare "1 stream, curl --http2" "$rounds" single --http2 "$ours_url" -- single --http2 "$nginx_url"
compare "8 range streams, h2load h2" "$rounds" parallel "$ours_url" -w 30 -W 30 -- parallel "$nginx_url" -w 30 -W 30
compare "8 range streams, h2load --h1" "$rounds" parallel "$ours_url" --h1 -- parallel "$nginx_url" --h1
ours_cpu=$(awk -v a="$(cpu_seconds "$our_pid")" -v b="$ours_cpu0" 'BEGIN { printf "%.1f", a - b }')
nginx_cpu=$(awk -v a="$(cpu_seconds "$nginx_pid")" -v b="$nginx_cpu0" 'BEGIN { printf "%.1f", a - b }')
echo "server CPU for the same bytes served: ours ${ours_cpu} s, nginx ${nginx_cpu} s (ratio $(ratio "$ours_cpu" "$nginx_cpu"), lower is better)"

# 200 streams open at once: slow HTTP/1.1 readers that each hold a range
# response open, while the server's peak RSS (VmHWM) is read from /proc.
python3 - "$our_port" "$token" <<'PY'
import socket, ssl, sys, time
port, token = int(sys.argv[1]), sys.argv[2]
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
ctx.check_hostname = False
ctx.verify_mode = ssl.CERT_NONE
ctx.set_alpn_protocols(["http/1.1"])
conns = []
for i in range(200):
    s = ctx.wrap_socket(socket.create_connection(("127.0.0.1", port)), server_hostname="localhost")
    start = (i * 4 * 1024 * 1024) % (512 * 1024 * 1024)
    s.sendall(f"GET /vimo/v1/stream?share=media&path=movie.mkv HTTP/1.1\r\nHost: x\r\n"
              f"authorization: {token}\r\nrange: bytes={start}-\r\n\r\n".encode())
    conns.append(s)
deadline = time.monotonic() + 5
while time.monotonic() < deadline:  # read a little from each, slowly
    for s in conns:
        s.recv(16384)
    time.sleep(0.05)
open_now = sum(1 for s in conns if s.fileno() >= 0)
print(f"200 slow range streams held open: {open_now}")
for s in conns:
    s.close()
PY
echo "peak RSS of companion-serve (VmHWM): $(awk '/VmHWM/ { printf "%.1f MiB", $2 / 1024 }' "/proc/$our_pid/status")"
