"""Starts companion-serve on a free loopback port and talks to it."""

import hashlib
import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import urllib.parse

SERVE = os.environ.get("COMPANION_SERVE", "companion-serve")
TOKEN = "K7M2QX"


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """One companion-serve process with a temporary configuration folder."""

    def __init__(self, shares=(), token=TOKEN, name="Test PC", port=None, config_dir=None, extra=()):
        self.port = port or free_port()
        self.token = token
        self._own_dir = config_dir is None
        self.config_dir = config_dir or tempfile.mkdtemp(prefix="vimo-e2e-cfg-")
        args = [SERVE, "--config-dir", self.config_dir, "--port", str(self.port), "--name", name]
        if token is not None:
            args += ["--token", token]
        for share_name, path in shares:
            args += ["--share", f"{share_name}={path}"]
        args += list(extra)
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = []
        self.pairing = None
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            line = self.proc.stdout.readline()
            if not line:
                break
            self.lines.append(line.rstrip("\n"))
            if line.startswith("pairing: "):
                self.pairing = line[len("pairing: "):].strip()
            if line.startswith("listening on "):
                # Keep draining stdout so the server never blocks on it.
                threading.Thread(target=self.proc.stdout.read, daemon=True).start()
                return
        err = self.proc.stderr.read() if self.proc.poll() is not None else ""
        self.kill()
        raise RuntimeError(f"companion-serve did not start: {self.lines} {err}")

    @property
    def base(self):
        return f"https://127.0.0.1:{self.port}"

    def pairing_params(self):
        query = urllib.parse.urlsplit(self.pairing).query
        return dict(urllib.parse.parse_qsl(query, keep_blank_values=True))

    def stop(self, sig=signal.SIGTERM, timeout=15):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        try:
            code = self.proc.wait(timeout=timeout)
        finally:
            self.kill()
        return code

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for stream in (self.proc.stdout, self.proc.stderr):
            try:
                stream.close()
            except OSError:
                pass
        if self._own_dir:
            shutil.rmtree(self.config_dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def curl(*args, http="--http1.1", timeout=60):
    """Runs curl against the server; returns (status, headers dict, body bytes, http version)."""
    with tempfile.NamedTemporaryFile() as hdr:
        cmd = ["curl", "-sS", "-k", http, "-D", hdr.name, "-o", "-",
               "-w", "\n%{http_version}", "--max-time", str(timeout), *args]
        out = subprocess.run(cmd, capture_output=True, timeout=timeout + 10)
        if out.returncode != 0:
            raise RuntimeError(f"curl failed ({out.returncode}): {out.stderr.decode(errors='replace')}")
        body, _, version = out.stdout.rpartition(b"\n")
        with open(hdr.name, "rb") as f:
            raw = f.read().decode("latin-1")
    blocks = [b for b in raw.split("\r\n\r\n") if b.strip()]
    lines = blocks[-1].split("\r\n")
    status = int(lines[0].split()[1])
    headers = []
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers.append((name.strip().lower(), value.strip()))
    return status, headers, body, version.decode()


def header(headers, name):
    for n, v in headers:
        if n == name:
            return v
    return None


def tls_connect(port, alpn=("h2", "http/1.1"), **ctx_opts):
    """A TLS connection that trusts nothing but pins by fingerprint."""
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    if alpn:
        ctx.set_alpn_protocols(list(alpn))
    for key, value in ctx_opts.items():
        setattr(ctx, key, value)
    raw = socket.create_connection(("127.0.0.1", port), timeout=10)
    return ctx.wrap_socket(raw, server_hostname="localhost")


def peer_fingerprint(tls_sock):
    return hashlib.sha256(tls_sock.getpeercert(binary_form=True)).hexdigest()
