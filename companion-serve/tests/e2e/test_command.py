"""The companion-serve command line: start-up errors, identity, signals."""

import os
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import unittest

from support import SERVE, Server, curl, free_port, peer_fingerprint, tls_connect


def run_serve(*args, timeout=20):
    return subprocess.run([SERVE, *args], capture_output=True, text=True, timeout=timeout)


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="vimo-e2e-cli-")
        self.cfg = os.path.join(self.tmp, "cfg")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_help(self):
        out = run_serve("--help")
        self.assertEqual(out.returncode, 0)
        for flag in ("--config-dir", "--port", "--token", "--name", "--share"):
            self.assertIn(flag, out.stdout)

    def test_start_up_errors_are_one_line_and_status_1(self):
        not_a_dir = os.path.join(self.tmp, "file")
        open(not_a_dir, "w").close()
        cases = [
            ("unknown flag", ["--bogus"], "unknown option"),
            ("port 0", ["--port", "0"], "invalid port"),
            ("port too big", ["--port", "65536"], "invalid port"),
            ("share without =", ["--share", "x"], "expected NAME=PATH"),
            ("missing folder", ["--share", f"A={self.tmp}/missing"], f"share path {self.tmp}/missing: "),
            ("file as folder", ["--share", f"A={not_a_dir}"], "share path is not a directory"),
            ("duplicate ids", ["--share", f"Movies={self.tmp}", "--share", f"movies={self.tmp}"],
             "duplicate share id 'movies' (from name 'movies') \u2014 rename one"),
            ("config dir is a file", ["--config-dir", not_a_dir], "writing cert to"),
        ]
        for what, args, expected in cases:
            full = ["--config-dir", self.cfg, "--port", str(free_port())] + args
            out = run_serve(*full)
            self.assertEqual(out.returncode, 1, what)
            lines = out.stderr.splitlines()
            self.assertEqual(len(lines), 1, (what, out.stderr))
            self.assertIn(expected, lines[0], what)
            self.assertNotIn("pairing:", out.stdout, what)

    def test_port_in_use(self):
        with socket.socket() as s:
            s.bind(("0.0.0.0", 0))
            s.listen()
            port = s.getsockname()[1]
            out = run_serve("--config-dir", self.cfg, "--port", str(port))
        self.assertEqual(out.returncode, 1)
        self.assertEqual(len(out.stderr.splitlines()), 1, out.stderr)
        self.assertIn("in use", out.stderr.lower())

    def test_identity_is_kept_between_runs(self):
        with Server(config_dir=self.cfg) as first:
            fp = first.pairing_params()["fp"]
        key = os.path.join(self.cfg, "companion-key.pem")
        self.assertEqual(stat.S_IMODE(os.stat(key).st_mode), 0o600)
        with Server(config_dir=self.cfg) as second:
            self.assertEqual(second.pairing_params()["fp"], fp)
            with tls_connect(second.port) as s:
                self.assertEqual(peer_fingerprint(s), fp)

    def test_unusable_key_fails_at_start(self):
        with Server(config_dir=self.cfg):
            pass
        key = os.path.join(self.cfg, "companion-key.pem")
        with open(key) as f:
            text = f.read()
        with open(key, "w") as f:
            f.write(text + text)  # two private-key blocks
        out = run_serve("--config-dir", self.cfg, "--port", str(free_port()))
        self.assertEqual(out.returncode, 1)
        self.assertRegex(out.stderr, r"^companion-serve: loading TLS cert/key: .+\n$")

    def test_generated_token(self):
        with Server(config_dir=self.cfg, token=None) as server:
            token = server.pairing_params()["token"]
            self.assertRegex(token, r"^[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{6}$")
            status, _, _, _ = curl("-H", f"authorization: {token}", f"{server.base}/vimo/v1/shares")
            self.assertEqual(status, 200)

    def test_signals_end_with_status_0(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            server = Server(config_dir=self.cfg)
            self.assertEqual(server.stop(sig), 0, sig)


if __name__ == "__main__":
    unittest.main()
