"""The far ends: a real SMTP server, its certificates, and a private network with dnsmasq."""

import asyncio
import contextlib
import logging
import os
import ssl
import subprocess
import sys
import threading
import warnings
from pathlib import Path

from aiosmtpd.smtp import SMTP, AuthResult

USER, PASSWORD = b"demo", b"open sesame"
HOST_ADDRESS, GUEST_ADDRESS = "192.0.2.1", "192.0.2.10"
SKIPPED = 77

# Tests break connections on purpose.
logging.getLogger("mail.log").setLevel(logging.CRITICAL)
logging.getLogger("asyncio").setLevel(logging.CRITICAL)
warnings.filterwarnings("ignore", message="Session.login_data")
os.environ["PATH"] += ":/usr/sbin:/sbin"


def shell(command):
    return subprocess.run(command, shell=True, check=True, capture_output=True, text=True).stdout


def make_certificate(folder, name):
    """A self-signed certificate for a name such as IP:10.0.2.2; its key is in the same file."""
    path = Path(folder) / (name.replace(":", "-") + ".pem")
    shell(f"openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 "
          f"-subj /CN=throw-away -addext subjectAltName={name} -keyout - > '{path}'")
    return path


class Server(SMTP):
    AuthLoginUsernameChallenge = "Username:"
    AuthLoginPasswordChallenge = "Password:"

    async def push(self, status):
        if status == "220 Ready to start TLS":
            status += self.event_handler.forged_behind_starttls
        await super().push(status)


class MailHost:
    """aiosmtpd in a thread. security is None, "STARTTLS" or "TLS"."""

    def __init__(self, address="127.0.0.1", security=None, certificate=None):
        self.messages = []
        self.logins = []
        self.sender_delay = 0
        self.forged_behind_starttls = ""
        context = None
        if security:
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(certificate)
        self.loop = asyncio.new_event_loop()

        def session():
            return Server(self, hostname="mail.test", loop=self.loop, auth_require_tls=False,
                          authenticator=self.authenticate,
                          tls_context=context if security == "STARTTLS" else None)

        listening = self.loop.create_server(session, address, 0,
                                            ssl=context if security == "TLS" else None)
        self.server = self.loop.run_until_complete(listening)
        self.port = self.server.sockets[0].getsockname()[1]
        threading.Thread(target=self.loop.run_forever, daemon=True).start()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.loop.call_soon_threadsafe(self.server.close)

    def authenticate(self, _server, _session, _envelope, _mechanism, data):
        self.logins.append((data.login, data.password))
        return AuthResult(success=self.logins[-1] == (USER, PASSWORD), handled=False)

    async def handle_MAIL(self, _server, _session, envelope, address, _options):
        await asyncio.sleep(self.sender_delay)
        envelope.mail_from = address
        return "250 OK"

    async def handle_DATA(self, server, _session, envelope):
        envelope.secure = server.transport.get_extra_info("ssl_object") is not None
        self.messages.append(envelope)
        return "250 OK"


def enter_private_network():
    """Starts this script again in a network namespace of its own, or says why it cannot."""
    if os.environ.get("TARNEL_PRIVATE_NETWORK"):
        shell("ip link set lo up")
        return
    unshare = ["unshare", "--net"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
    trial = subprocess.run(unshare + "ip tuntap add trial mode tap".split(), capture_output=True)
    if trial.returncode != 0:
        print("NOT RUN: this needs a network namespace and access to /dev/net/tun; run it as root.")
        sys.exit(1 if os.environ.get("CI") else SKIPPED)
    os.environ["TARNEL_PRIVATE_NETWORK"] = "1"
    os.execvp(unshare[0], unshare + [sys.executable, "-B"] + sys.argv)


@contextlib.contextmanager
def device(kind):
    """A TAP or TUN device with HOST_ADDRESS on the kernel's side. Yields the value for PKTDRV."""
    shell(f"ip tuntap add wire mode {kind} && ip link set wire addrgenmode none"
          f" && ip address add {HOST_ADDRESS}/24 dev wire && ip link set wire up")
    try:
        yield f"{kind}:wire"
    finally:
        shell("ip link delete wire")


@contextlib.contextmanager
def dnsmasq(*options):
    """Leases GUEST_ADDRESS and knows mail.test. Yields a list that gets its log at the end."""
    process = subprocess.Popen(
        ["dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
         "--bind-interfaces", f"--listen-address={HOST_ADDRESS}", "--leasefile-ro", "--no-ping",
         f"--dhcp-range={GUEST_ADDRESS},{GUEST_ADDRESS},1h", "--domain=test",
         f"--host-record=mail.test,{HOST_ADDRESS}", *options],
        stderr=subprocess.PIPE, text=True)
    log = [process.stderr.readline()]
    try:
        assert "started" in log[0], log[0] + process.stderr.read()
        yield log
    finally:
        process.kill()
        log += process.communicate()[1].splitlines()
