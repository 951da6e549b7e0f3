"""Byte-range streaming with real clients: curl on both protocols, ffprobe."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from support import TOKEN, Server, curl, header

AUTH = ["-H", f"authorization: {TOKEN}"]


class StreamTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.media = tempfile.mkdtemp(prefix="vimo-e2e-stream-")
        cls.data = os.urandom(5000)
        with open(os.path.join(cls.media, "clip.mp4"), "wb") as f:
            f.write(cls.data)
        open(os.path.join(cls.media, "empty.mkv"), "wb").close()
        os.mkdir(os.path.join(cls.media, "folder"))
        cls.server = Server(shares=[("Media", cls.media)])

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.media, ignore_errors=True)

    def url(self, path):
        return f"{self.server.base}/vimo/v1/stream?share=media&path={path}"

    def test_range_table_on_both_protocols(self):
        cases = [
            (None, 200, 0, 5000),
            ("bytes=0-1023", 206, 0, 1024),
            ("bytes=0-", 206, 0, 5000),
            ("bytes=4000-99999", 206, 4000, 1000),
            ("bytes=-500", 206, 4500, 500),
            ("bytes=-9000", 206, 0, 5000),
            ("bytes= 10 - 20 ", 206, 10, 11),
            ("Bytes=0-1", 200, 0, 5000),
            ("bytes=0-1,5-9", 200, 0, 5000),
            ("bytes=5000-", 200, 0, 5000),
            ("bytes=0-1\xe9", 200, 0, 5000),
        ]
        for flag in ("--http1.1", "--http2"):
            for value, status, first, count in cases:
                what = (flag, value)
                if flag == "--http2" and value:
                    if not value.isascii():
                        continue  # nghttp2 resets a stream whose header holds such bytes
                    value = value.strip()  # HTTP/2 forbids white space around a value
                extra = ["-H", f"range: {value}".encode("latin-1")] if value else []
                got, headers, body, _ = curl(*AUTH, *extra, self.url("clip.mp4"), http=flag)
                self.assertEqual(got, status, what)
                self.assertEqual(header(headers, "content-type"), "video/mp4", what)
                self.assertEqual(header(headers, "accept-ranges"), "bytes", what)
                self.assertEqual(header(headers, "content-length"), str(count), what)
                expected_range = f"bytes {first}-{first + count - 1}/5000" if status == 206 else None
                self.assertEqual(header(headers, "content-range"), expected_range, what)
                self.assertEqual(body, self.data[first:first + count], what)

    def test_head_matches_get_without_body(self):
        for flag in ("--http1.1", "--http2"):
            _, get_headers, _, _ = curl(*AUTH, "-H", "range: bytes=100-199", self.url("clip.mp4"), http=flag)
            status, head_headers, body, _ = curl(*AUTH, "-I", "-H", "range: bytes=100-199",
                                                 self.url("clip.mp4"), http=flag)
            self.assertEqual(status, 206)
            keep = ("content-type", "accept-ranges", "content-length", "content-range")
            self.assertEqual([h for h in head_headers if h[0] in keep],
                             [h for h in get_headers if h[0] in keep], flag)
            self.assertNotIn(self.data[100:110], body)

    def test_empty_file_and_folder(self):
        for flag in ("--http1.1", "--http2"):
            status, headers, body, _ = curl(*AUTH, "-H", "range: bytes=0-", self.url("empty.mkv"), http=flag)
            self.assertEqual((status, header(headers, "content-length"), body), (200, "0", b""), flag)
            status, headers, body, _ = curl(*AUTH, self.url("folder"), http=flag)
            self.assertEqual((status, body), (404, b"not found"), flag)
            self.assertEqual(header(headers, "content-type"), "text/plain; charset=utf-8")


class ProbeOverHttpsTest(unittest.TestCase):
    """ffprobe seeks with ranges to find the index at the end of the file."""

    def test_ffprobe_reads_an_mp4_with_moov_at_the_end(self):
        media = tempfile.mkdtemp(prefix="vimo-e2e-probe-")
        try:
            movie = os.path.join(media, "late moov.mp4")
            subprocess.run(
                ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                 "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "4",
                 "-c:v", "mpeg4", "-c:a", "aac", "-shortest", movie],
                check=True, timeout=120)
            with open(movie, "rb") as f:
                head = f.read(64)
            self.assertNotIn(b"moov", head)  # no faststart: the index is at the end

            with Server(shares=[("Media", media)]) as server:
                url = f"{server.base}/vimo/v1/stream?share=media&path=late%20moov.mp4"
                out = subprocess.run(
                    ["ffprobe", "-v", "error", "-headers", f"authorization: {TOKEN}\r\n",
                     "-tls_verify", "0", "-print_format", "json", "-show_streams", "-show_format", url],
                    capture_output=True, text=True, timeout=120)
                self.assertEqual(out.returncode, 0, out.stderr)
                info = json.loads(out.stdout)
                kinds = sorted(s["codec_type"] for s in info["streams"])
                self.assertEqual(kinds, ["audio", "video"])
                video = next(s for s in info["streams"] if s["codec_type"] == "video")
                self.assertEqual((video["width"], video["height"]), (320, 240))
                self.assertAlmostEqual(float(info["format"]["duration"]), 4.0, delta=0.2)
        finally:
            shutil.rmtree(media, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
