"""Measures tarnel32 beside smtplib, against one fast sink. scripts/bench runs this."""

import multiprocessing
import os
import random
import smtplib
import socket
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests/e2e"))

from hosts import HOST_ADDRESS, device, enter_private_network
from spool import BUILD, STATIC, Spool, plain_text

PORT, SILENT_PORT = 2525, 2526
ROUNDS = 3
SILENT_SECONDS = 10


def sink(listener, durations):
    """Accepts everything, and reports the time from each connect to its last 250."""
    while True:
        with listener.accept()[0] as peer:
            start = done = time.perf_counter()
            peer.sendall(b"220 sink\r\n")
            while (command := peer.recv(4096).upper()) and not command.startswith(b"QUIT"):
                if command.startswith(b"DATA"):
                    peer.sendall(b"354 go\r\n")
                    tail = b""
                    while tail != b"\r\n.\r\n" and (text := peer.recv(1 << 18)):
                        tail = (tail + text[-5:])[-5:]
                peer.sendall(b"250 ok\r\n")
                done = time.perf_counter()
            peer.sendall(b"221 bye\r\n")
        durations.put(done - start)


class Tarnel:
    def __init__(self, name, driver, address, settings):
        self.name, self.driver, self.address, self.settings = name, driver, address, settings

    def spool(self, texts, port=PORT, **more):
        return Spool(texts, SMTPHOST=f"{self.address}:{port}", **self.settings, **more)

    def send(self, texts):
        """Returns the peak memory in KB."""
        with self.spool(texts) as spool:
            # Through time(1): a child of this process would be charged with this process's memory.
            report = subprocess.run(["/usr/bin/time", "-f", "%M", BUILD / "tarnel32"], check=True,
                                    cwd=spool.path, env={**os.environ, "PKTDRV": self.driver},
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        return int(report.stderr)

    def idle_load(self):
        with self.spool([b"x"], SILENT_PORT, SOCKDELAY=SILENT_SECONDS) as spool:
            start = time.perf_counter()
            run = spool.start("tarnel32", stdout=subprocess.DEVNULL, PKTDRV=self.driver)
            usage = os.wait4(run.pid, 0)[2]
        return (usage.ru_utime + usage.ru_stime) / (time.perf_counter() - start)


class Smtplib:
    name = "smtplib"

    def send(self, texts):
        with smtplib.SMTP("127.0.0.1", PORT, local_hostname="bench") as client:
            for text in texts:
                client.sendmail("sender@example.org", ["a@example.net", "b@example.net"], text)


def measure(sender, durations):
    def seconds(texts, rounds=ROUNDS):
        return statistics.median((sender.send(texts), durations.get())[1] for _ in range(rounds))

    def peak_memory(text):
        return (sender.send([text]), durations.get())[0]

    rng = random.Random(1)
    large = plain_text(20_000_000)
    small = [plain_text(rng.randrange(300, 8000)) for _ in range(200)]
    few, many = seconds(small) / 200, seconds(small * 10, rounds=1) / 2000
    cells = [f"{20 / seconds([large]):.0f} MB/s", f"{few * 1000:.2f} ms", f"{many / few:.2f}"]
    if isinstance(sender, Smtplib):
        return cells + ["", ""]
    return cells + [f"{sender.idle_load():.1%}",
                    f"{peak_memory(large)} KB, {peak_memory(large[:20_000])} KB"]


def main():
    enter_private_network()
    durations = multiprocessing.Queue()
    listener = socket.create_server(("", PORT))
    multiprocessing.Process(target=sink, args=(listener, durations), daemon=True).start()
    with device("tap") as tap, socket.create_server(("", SILENT_PORT)):
        senders = [Tarnel("over TAP", tap, HOST_ADDRESS, STATIC),
                   Tarnel("default driver", "user", "10.0.2.2", {"MY_IP": "DHCP"}), Smtplib()]
        columns = [[sender.name, "---", *measure(sender, durations)] for sender in senders]
    work = ["Work", "---", "one message of 20 MB", "200 messages of 0.3 to 8 KB, each",
            "time a message, 2,000 files against 200", "share of a core, waiting for a silent host",
            "peak memory, 20 MB message and 20 KB"]
    for row in zip(work, *columns):
        print("| " + " | ".join(row) + " |")


main()
