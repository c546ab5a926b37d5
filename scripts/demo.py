"""Sends examples/HELLO.MSG to a real SMTP server on loopback. scripts/demo runs this."""

import shutil
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests/e2e"))

from hosts import MailHost, make_certificate
from spool import Spool

with Spool() as spool:
    shutil.copytree(ROOT / "examples", spool.path, dirs_exist_ok=True)
    certificate = make_certificate(spool.path, "IP:10.0.2.2")
    with MailHost(security="STARTTLS", certificate=certificate) as host:
        # The server took whichever port was free, and a later line overrides an earlier one.
        with open(spool.path / "TARNEL.CFG", "a") as configuration:
            configuration.write(f"SMTPHOST = 10.0.2.2:{host.port}\n")
        code, log = spool.run("tarnel32", SSL_CERT_FILE=certificate)

    print(f"==== The log of tarnel32, which ended with exit code {code}\n{log}")
    for message in host.messages:
        print(f"==== What the server got from {message.mail_from} for {', '.join(message.rcpt_tos)}")
        print(message.original_content.decode())
    print("==== The message file now")
    print(*(path.name for path in spool.path.glob("HELLO.*")))
sys.exit(code)
