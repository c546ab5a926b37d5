"""A working directory with a configuration and messages, and runs of the programs in it."""

import base64
import os
import random
import subprocess
import tempfile
from pathlib import Path

from hosts import GUEST_ADDRESS, PASSWORD, USER

BUILD = Path(__file__).resolve().parents[2] / "build"
PROGRAMS = ("tarnel", "tarnel32")
ENVELOPE = b"$$ <sender@example.org>\r\nT first@example.net\r\nC second@example.net\r\n\r\n"
FIRST_PIECE, LATER_PIECE = 28671, 28669

STATIC = {"MY_IP": GUEST_ADDRESS, "NETMASK": "255.255.255.0"}
CREDENTIALS = {"B64USRID": base64.b64encode(USER).decode(),
               "B64PASSW": base64.b64encode(PASSWORD).decode()}


def plain_text(size):
    return ((b"x" * 76 + b"\r\n") * (size // 78 + 1))[:size]


def awkward_text(size):
    """Lines of any bytes but line ends, many with a leading dot, and a lone dot at each seam."""
    rng = random.Random(size)
    text = bytearray()
    while len(text) < size:
        line = rng.randbytes(rng.randrange(400)).replace(b"\r", b"\0").replace(b"\n", b".")
        text += rng.choice([b"", b"", b".", b".."]) + line + b"\r\n"
    for count, seam in enumerate(range(FIRST_PIECE - len(ENVELOPE), size - 9, LATER_PIECE)):
        dot = seam - count % 3
        text[dot - 3:dot + 4] = b"a\r\n.\r\nb"
    return bytes(text[:size])


class Spool:
    def __init__(self, texts=(), **settings):
        self.folder = tempfile.TemporaryDirectory()
        self.path = Path(self.folder.name)
        self.configure(**settings)
        for number, text in enumerate(texts):
            (self.path / f"{number:05}.MSG").write_bytes(ENVELOPE + text)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.folder.cleanup()

    def configure(self, name="TARNEL.CFG", **settings):
        lines = "".join(f'{key}="{value}"\r\n' for key, value in settings.items())
        (self.path / name).write_bytes(lines.encode())

    def start(self, program, *arguments, stdout=subprocess.PIPE, **environment):
        return subprocess.Popen([BUILD / program, *arguments], cwd=self.path, stdout=stdout,
                                env={**os.environ, "PKTDRV": "user", **environment})

    def run(self, program, *arguments, **environment):
        """Returns the exit code and the log."""
        with self.start(program, *arguments, **environment) as process:
            try:
                log = process.communicate(timeout=120)[0]
            finally:
                process.kill()
        return process.returncode, log.decode("latin-1")

    def count(self, extension):
        return len(list(self.path.glob("*." + extension)))
