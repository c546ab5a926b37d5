"""Whatever goes wrong, a run ends by itself, no cut message is accepted, and a file is renamed
only when the host has all of it."""

import contextlib
import socket
import socketserver
import struct
import threading
import unittest

from hosts import HOST_ADDRESS, device, enter_private_network, shell
from spool import STATIC, Spool, awkward_text

TEXTS = [awkward_text(size) for size in (3_000, 120_000, 5_000)]
FAULT_AFTER_BYTES = 40_000  # in the middle of the second text


def drop_packets(percent):
    rule = f"numgen random mod 100 lt {percent} " if percent < 100 else ""
    shell(f"""nft 'table inet loss {{
        chain in {{ type filter hook input priority 0; {rule}counter drop; }}
        chain out {{ type filter hook postrouting priority 0; {rule}counter drop; }}
    }}'""")


class Session(socketserver.StreamRequestHandler):
    """Accepts every message that gets its closing line, unless the fault ends the session."""

    def handle(self):
        with contextlib.suppress(OSError):
            self.wfile.write(b"220 ready\r\n")
            for command in self.rfile:
                if command == b"QUIT\r\n":
                    self.wfile.write(b"221 bye\r\n")
                    return
                if command == b"DATA\r\n" and not self.take_text():
                    return
                self.wfile.write(b"250 ok\r\n")

    def take_text(self):
        self.wfile.write(b"354 go on\r\n")
        text = b""
        for line in self.rfile:
            if line == b".\r\n":
                self.server.accepted.append(text[:-2])
                return True
            text += line.removeprefix(b".")
            if len(text) > FAULT_AFTER_BYTES and self.server.fault:
                fault, self.server.fault = self.server.fault, None
                if fault(self) == "end":
                    break
        return False

    def reset(self):
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.rfile.close()
        self.connection.close()
        return "end"

    def half_close(self):
        self.connection.shutdown(socket.SHUT_WR)

    def stop_reading(self):
        self.server.run.wait(100)

    def fall_silent(self):
        drop_packets(100)

    def kill_sender(self):
        self.server.run.kill()


class Host(socketserver.ThreadingTCPServer):
    daemon_threads = True

    def __init__(self, fault):
        super().__init__((HOST_ADDRESS, 0), Session)
        # Small, so that the sender cannot have finished the text when the fault strikes.
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8192)
        self.accepted, self.fault, self.run = [], fault, None
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def __exit__(self, *_):
        self.shutdown()
        self.server_close()


# The fault, the loss in percent, and what the first run must come to: exit code and files sent.
CASES = [
    (None, 5, 0, 3),
    (Session.reset, 0, 8, 1),
    (Session.half_close, 0, 8, 1),
    (Session.stop_reading, 0, 8, 1),
    (Session.fall_silent, 0, 8, 1),
    (Session.kill_sender, 0, -9, 1),
]


class Faults(unittest.TestCase):
    def assert_run(self, program, driver, host, spool, code, sent):
        with spool.start(program, PKTDRV=driver) as host.run:
            self.addCleanup(host.run.kill)
            log = host.run.communicate(timeout=100)[0]
        self.assertEqual((host.run.returncode, spool.count("MS$")), (code, sent), log)
        self.assertTrue(host.accepted == TEXTS[:sent])

    def assert_survives(self, program):
        for fault, loss, code, sent in CASES:
            with self.subTest(fault), device("tap") as driver, Host(fault) as host, \
                    Spool(TEXTS, **STATIC, SMTPHOST=f"{HOST_ADDRESS}:{host.server_address[1]}",
                          SOCKDELAY=30 if loss else 10, DATATIMEOUT=30 if loss else 5) as spool:
                if loss:
                    drop_packets(loss)
                self.assert_run(program, driver, host, spool, code, sent)
                if loss or fault is Session.fall_silent:
                    self.assertRegex(shell("nft list ruleset"), "packets [1-9]")
                shell("nft flush ruleset")
                self.assert_run(program, driver, host, spool, 0 if sent < 3 else 2, 3)

    def test_tarnel(self):
        self.assert_survives("tarnel")

    def test_tarnel32(self):
        self.assert_survives("tarnel32")


if __name__ == "__main__":
    enter_private_network()
    unittest.main()
