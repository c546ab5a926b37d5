"""Runs DOS commands in a headless DOSBox, whose serial line can be bridged to the TAP device."""

import contextlib
import fcntl
import os
import select
import shutil
import socket
import struct
import subprocess
import threading

from spool import BUILD

TUNSETIFF, IFF_TAP, IFF_NO_PI = 0x400454CA, 0x0002, 0x1000
END, ESCAPE, ESCAPED_END, ESCAPED_ESCAPE = b"\xc0", b"\xdb", b"\xdb\xdc", b"\xdb\xdd"


def carry_frames(listener, tap):
    pending = b""
    with listener.accept()[0] as line, contextlib.suppress(ConnectionError):
        line.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        while True:
            if tap in select.select([line, tap], [], [])[0]:
                frame = tap.read(2048)
                line.sendall(frame.replace(ESCAPE, ESCAPED_ESCAPE).replace(END, ESCAPED_END) + END)
                continue
            arrived = line.recv(4096)
            if not arrived:
                return
            *frames, pending = (pending + arrived).split(END)
            for frame in frames:
                tap.write(frame.replace(ESCAPED_END, END).replace(ESCAPED_ESCAPE, ESCAPE))


@contextlib.contextmanager
def bridge():
    """Yields the DOSBox setting that plugs COM1 into the TAP device."""
    with open("/dev/net/tun", "r+b", buffering=0) as tap, \
            socket.create_server(("127.0.0.1", 0)) as listener:
        fcntl.ioctl(tap, TUNSETIFF, struct.pack("16sH22x", b"wire", IFF_TAP | IFF_NO_PI))
        listener.settimeout(60)
        carrier = threading.Thread(target=carry_frames, args=(listener, tap), daemon=True)
        carrier.start()
        yield f"nullmodem server:127.0.0.1 port:{listener.getsockname()[1]} transparent:1"
        carrier.join(10)


def run(spool, commands, serial="disabled"):
    """Runs the commands in C:\\, with the programs in C:\\BIN. Returns (error level, log) of each."""
    shutil.copytree(BUILD / "tests/dos", spool.path / "BIN", dirs_exist_ok=True)
    shutil.copy(BUILD / "dos/TARNEL.EXE", spool.path / "BIN")
    batch = ["PATH C:\\BIN"]
    for number, command in enumerate(commands):
        batch.append(f"{command} >{number}.LOG")
        batch += [f"IF ERRORLEVEL {level} SET LEVEL={level}" for level in range(112)]
        batch.append(f"ECHO %LEVEL% >{number}.LVL")
    (spool.path / "RUN.BAT").write_text("\n".join(["@ECHO OFF", *batch, "EXIT", ""]), newline="\r\n")
    (spool.path / "dosbox.conf").write_text(
        f"[cpu]\ncycles=fixed 20000\n[midi]\nmididevice=none\n[serial]\nserial1={serial}\n"
        "[autoexec]\nmount c .\nc:\nRUN.BAT\n")
    subprocess.run(["dosbox", "-conf", "dosbox.conf"], cwd=spool.path, check=True, timeout=200,
                   capture_output=True,
                   env={**os.environ, "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"})
    return [(int((spool.path / f"{number}.LVL").read_text()),
             (spool.path / f"{number}.LOG").read_bytes().decode("latin-1"))
            for number in range(len(commands))]
