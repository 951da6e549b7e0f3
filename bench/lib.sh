# Shared pieces of the server benchmarks: build, start companion-serve and
# nginx (TLS, HTTP/1.1 and HTTP/2) on loopback, serving the same files with
# the same certificate, and stop both on exit.
# shellcheck shell=bash

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
serve_bin=$root/build/release/companion-serve/companion-serve
token=BENCH2

build_release() {
    if [[ ! -x $serve_bin || ${REBUILD:-0} == 1 ]]; then
        cmake --preset release >/dev/null
        cmake --build --preset release --target companion-serve
    fi
}

# prepare NAME: builds if needed, makes the scratch folder $work, and stops
# the servers and removes it on exit.
prepare() {
    build_release
    work=$(mktemp -d "${TMPDIR:-/tmp}/vimo-$1-bench-XXXXXX")
    trap 'stop_servers; rm -rf "$work"' EXIT
}

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

wait_port() {
    for _ in $(seq 1 100); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    echo "nothing listens on port $1" >&2
    return 1
}

# start_companion WORK SHARE_DIR: sets our_port and our_pid.
start_companion() {
    local work=$1 share=$2
    our_port=$(free_port)
    "$serve_bin" --config-dir "$work/cfg" --port "$our_port" --token "$token" --name bench \
        --share "Media=$share" >"$work/companion.log" 2>&1 &
    our_pid=$!
    wait_port "$our_port"
}

# start_nginx WORK DOCROOT: sets nginx_port and nginx_pid. Uses companion's
# certificate, so both servers do the same TLS work.
start_nginx() {
    local work=$1 docroot=$2
    nginx_port=$(free_port)
    mkdir -p "$work/nginx"
    cat >"$work/nginx/nginx.conf" <<CONF
worker_processes $(nproc);
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
user root;
events { worker_connections 4096; }
http {
    access_log off;
    sendfile off;
    keepalive_requests 10000000;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    types { application/json json; video/x-matroska mkv; }
    default_type application/json;
    server {
        listen 127.0.0.1:$nginx_port ssl http2;
        ssl_certificate $work/cfg/companion-cert.pem;
        ssl_certificate_key $work/cfg/companion-key.pem;
        ssl_protocols TLSv1.2 TLSv1.3;
        root $docroot;
    }
}
CONF
    nginx -c "$work/nginx/nginx.conf" &
    nginx_pid=$!
    wait_port "$nginx_port"
}

stop_servers() {
    [[ -n ${our_pid:-} ]] && kill "$our_pid" 2>/dev/null && wait "$our_pid" 2>/dev/null
    [[ -n ${nginx_pid:-} ]] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    our_pid="" nginx_pid=""
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

# The median of the numbers given as arguments.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare LABEL ROUNDS OURS_CMD... -- NGINX_CMD...: runs both commands ROUNDS
# times, alternating (the machine's noise hits both alike), each printing one
# number; reports the medians and their ratio.
compare() {
    local label=$1 rounds=$2; shift 2
    local ours_cmd=() nginx_cmd=() seen=0
    for arg in "$@"; do
        if [[ $arg == -- ]]; then seen=1; continue; fi
        if ((seen)); then nginx_cmd+=("$arg"); else ours_cmd+=("$arg"); fi
    done
    local ours=() theirs=()
    for _ in $(seq 1 "$rounds"); do
        ours+=("$("${ours_cmd[@]}")")
        theirs+=("$("${nginx_cmd[@]}")")
    done
    local o t
    o=$(median "${ours[@]}")
    t=$(median "${theirs[@]}")
    printf '%-36s %12.0f %12.0f %7s   (ours: %s; nginx: %s)\n' "$label" "$o" "$t" "$(ratio "$o" "$t")" \
        "${ours[*]}" "${theirs[*]}"
}

# CPU time (user + system, in seconds) used so far by a process and its
# children that are still running (nginx's workers).
cpu_seconds() {
    local pids
    pids="$1 $(pgrep -P "$1" | tr '\n' ' ')"
    local ticks=0 t
    for p in $pids; do
        t=$(awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null || echo 0)
        ticks=$((ticks + t))
    done
    awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", t / hz }'
}
