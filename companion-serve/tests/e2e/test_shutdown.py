"""Graceful shutdown: the port is free at once, open responses get 3 s."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from support import TOKEN, Server, curl, tls_connect


class ShutdownTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.media = tempfile.mkdtemp(prefix="vimo-e2e-big-")
        with open(os.path.join(cls.media, "big.mkv"), "wb") as f:
            f.truncate(256 * 1024 * 1024)  # sparse: costs no disk

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.media, ignore_errors=True)

    def test_new_run_binds_while_old_response_drains(self):
        for flag in ("--http1.1", "--http2"):
            old = Server(shares=[("Media", self.media)])
            slow = subprocess.Popen(
                ["curl", "-sk", flag, "--limit-rate", "2M", "-o", os.devnull,
                 "-H", f"authorization: {TOKEN}", f"{old.base}/vimo/v1/stream?share=media&path=big.mkv"])
            try:
                time.sleep(0.7)  # the transfer is under way
                self.assertIsNone(slow.poll())
                signalled = time.monotonic()
                old.proc.send_signal(signal.SIGTERM)

                # The listener is closed at once: a new run takes the port.
                time.sleep(0.3)
                new = Server(port=old.port, shares=[("Media", self.media)])
                try:
                    self.assertIsNone(slow.poll(), "the old response is still draining")
                    status, _, _, _ = curl(f"{new.base}/vimo/v1/info", http=flag)
                    self.assertEqual(status, 200)

                    # The old run ends once the grace period has cut the
                    # transfer (the client may still be reading what the
                    # kernel buffered).
                    self.assertEqual(old.proc.wait(timeout=10), 0)
                    ended_after = time.monotonic() - signalled
                    self.assertGreater(ended_after, 2.5, flag)
                    self.assertLess(ended_after, 6.5, flag)
                    code = slow.wait(timeout=30)
                    self.assertNotEqual(code, 0, f"{flag}: the transfer should have been cut")
                finally:
                    new.stop()
            finally:
                if slow.poll() is None:
                    slow.kill()
                old.kill()

    def test_idle_connections_do_not_delay_shutdown(self):
        server = Server()
        idle_h1 = tls_connect(server.port, alpn=["http/1.1"])
        idle_h2 = tls_connect(server.port, alpn=["h2"])
        try:
            time.sleep(0.2)
            start = time.monotonic()
            self.assertEqual(server.stop(), 0)
            self.assertLess(time.monotonic() - start, 2.0)
        finally:
            idle_h1.close()
            idle_h2.close()


if __name__ == "__main__":
    unittest.main()
