"""Real HTTP/1.1 and HTTP/2 clients against companion-serve."""

import json
import os
import shutil
import socket
import ssl
import subprocess
import tempfile
import time
import unittest

from support import TOKEN, Server, curl, header, peer_fingerprint, tls_connect


class ClientsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.media = tempfile.mkdtemp(prefix="vimo-e2e-media-")
        os.makedirs(os.path.join(cls.media, "Season 1"))
        with open(os.path.join(cls.media, "Clip.MP4"), "wb") as f:
            f.write(b"x" * 1000)
        cls.server = Server(shares=[("My Movies", cls.media)])

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.media, ignore_errors=True)

    def test_curl_negotiates_the_protocol_it_asks_for(self):
        for flag, version in (("--http1.1", "1.1"), ("--http2", "2")):
            status, headers, body, got = curl(f"{self.server.base}/vimo/v1/info", http=flag)
            self.assertEqual(got, version, flag)
            self.assertEqual(status, 200)
            self.assertEqual(header(headers, "content-type"), "application/json")
            self.assertEqual(
                body,
                b'{"app":"vimo-companion","version":"0.1.0","name":"Test PC",'
                b'"platform":"linux","protocol_version":2}')

    def test_protected_routes_on_both_protocols(self):
        for flag in ("--http1.1", "--http2"):
            auth = ["-H", f"authorization: Bearer {TOKEN}"]
            status, _, body, _ = curl(*auth, f"{self.server.base}/vimo/v1/shares", http=flag)
            self.assertEqual((status, body), (200, b'{"shares":[{"id":"my-movies","name":"My Movies"}]}'))
            status, _, body, _ = curl(*auth, f"{self.server.base}/vimo/v1/list?share=my-movies", http=flag)
            self.assertEqual(status, 200)
            entries = json.loads(body)["entries"]
            self.assertEqual([(e["name"], e["kind"]) for e in entries],
                             [("Season 1", "dir"), ("Clip.MP4", "video")])
            status, headers, body, _ = curl(
                *auth, "-X", "POST", f"{self.server.base}/vimo/v1/shares", http=flag)
            self.assertEqual((status, header(headers, "allow")), (405, "GET,HEAD"))
            status, _, body, _ = curl(f"{self.server.base}/nowhere", http=flag)
            self.assertEqual((status, body), (404, b""))

    def test_head_has_headers_but_no_body(self):
        for flag in ("--http1.1", "--http2"):
            status, headers, body, _ = curl("-I", f"{self.server.base}/vimo/v1/info", http=flag)
            self.assertEqual(status, 200)
            self.assertEqual(header(headers, "content-length"), "99")
            # curl -I prints the header block itself; nothing may follow it.
            self.assertTrue(body.endswith(b"\r\n\r\n"), body)
            self.assertNotIn(b"{", body)

    def test_nghttp_client(self):
        out = subprocess.run(
            ["nghttp", "-v", "-H", f"authorization: {TOKEN}", f"{self.server.base}/vimo/v1/shares"],
            capture_output=True, text=True, timeout=30)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn(":status: 200", out.stdout)
        self.assertIn("SETTINGS_MAX_CONCURRENT_STREAMS(0x03):100", out.stdout)
        self.assertIn('{"shares":[{"id":"my-movies","name":"My Movies"}]}', out.stdout)

    def test_fingerprint_pins_the_certificate(self):
        fp = self.server.pairing_params()["fp"]
        self.assertRegex(fp, r"^[0-9a-f]{64}$")
        with tls_connect(self.server.port) as s:
            self.assertEqual(peer_fingerprint(s), fp)
            self.assertEqual(s.selected_alpn_protocol(), "h2")

    def test_alpn_choice(self):
        for offered, chosen in ((["http/1.1"], "http/1.1"), (["h2"], "h2"),
                                (["http/1.1", "h2"], "h2"), (None, None)):
            with tls_connect(self.server.port, alpn=offered) as s:
                self.assertEqual(s.selected_alpn_protocol(), chosen, offered)

    def test_plain_http1_without_alpn(self):
        with tls_connect(self.server.port, alpn=None) as s:
            s.sendall(b"GET /vimo/v1/info HTTP/1.1\r\nHost: x\r\n\r\n"
                      b"GET /vimo/v1/info HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            data = b""
            while chunk := s.recv(65536):
                data += chunk
        # Two pipelined requests, two answers in order.
        self.assertEqual(data.count(b"HTTP/1.1 200 OK"), 2)

    def test_old_tls_versions_are_refused(self):
        with self.assertRaises((ssl.SSLError, ConnectionError)):
            with tls_connect(self.server.port, maximum_version=ssl.TLSVersion.TLSv1_1,
                             minimum_version=ssl.TLSVersion.TLSv1) as s:
                s.recv(1)

    def test_pairing_link(self):
        params = self.server.pairing_params()
        self.assertTrue(self.server.pairing.startswith("vimo-companion://pair?host="))
        self.assertEqual(params["port"], str(self.server.port))
        self.assertEqual(params["token"], TOKEN)
        self.assertEqual(params["name"], "Test PC")
        self.assertEqual(params["v"], "2")
        self.assertIn("name=Test%20PC&fp=", self.server.pairing)

    def test_bad_requests_do_not_hurt_the_server(self):
        garbage = [b"\x00\x01\x02 nonsense\r\n\r\n", b"GET /vimo/v1/info HTTP/9.9\r\n\r\n",
                   b"GET " + b"a" * 200000 + b" HTTP/1.1\r\n\r\n", b"GET /vimo/v1/info HTTP/1.1\r\nBad Header\r\n\r\n"]
        for payload in garbage:
            with tls_connect(self.server.port, alpn=["http/1.1"]) as s:
                try:
                    s.sendall(payload)
                    s.recv(65536)
                except (ConnectionError, ssl.SSLError, socket.timeout):
                    pass
        status, _, _, _ = curl(f"{self.server.base}/vimo/v1/info")
        self.assertEqual(status, 200)

    def test_stalled_handshake_is_closed_after_ten_seconds(self):
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=30) as raw:
            start = time.monotonic()
            self.assertEqual(raw.recv(1), b"")  # closed by the server, nothing sent
            waited = time.monotonic() - start
        self.assertGreater(waited, 9.0)
        self.assertLess(waited, 14.0)

    def test_load_without_failures(self):
        # A short load run on both protocols; the benchmark does the long one.
        for extra in ([], ["--h1"]):
            out = subprocess.run(
                ["h2load", "-n", "20000", "-c", "10", "-m", "10", *extra,
                 "-H", f"authorization: {TOKEN}",
                 f"{self.server.base}/vimo/v1/info", f"{self.server.base}/vimo/v1/shares"],
                capture_output=True, text=True, timeout=120)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertIn("20000 succeeded, 0 failed, 0 errored, 0 timeout", out.stdout, extra)
            self.assertIn("status codes: 20000 2xx", out.stdout, extra)


if __name__ == "__main__":
    unittest.main()
