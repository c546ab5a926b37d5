"""Both programs against aiosmtpd on loopback, over the default driver. Needs no privileges."""

import shutil
import socket
import subprocess
import unittest

from hosts import PASSWORD, USER, MailHost, make_certificate, shell
from spool import BUILD, CREDENTIALS, PROGRAMS, Spool, awkward_text

TEXTS = [b".", b"Subject: short\r\n\r\n.\r\n\0\r\n", awkward_text(3_000_000)]


def settings(host, address="10.0.2.2", **more):
    return {"MY_IP": "DHCP", "HOSTNAME": "pc", "SMTPHOST": f"{address}:{host.port}",
            **CREDENTIALS, **more}


class UserNetwork(unittest.TestCase):
    def assert_delivers(self, program, security, address="10.0.2.2", forged=""):
        with Spool(TEXTS) as spool:
            certificate = make_certificate(spool.path, "IP:10.0.2.2")
            with MailHost(security=security, certificate=certificate) as host:
                host.forged_behind_starttls = forged
                spool.configure(**settings(host, address, SMTPSEC=security or "NONE"))
                code, log = spool.run(program, SSL_CERT_FILE=certificate)
            self.assertEqual((code, spool.count("MSG"), spool.count("MS$")), (0, 0, 3), log)
        self.assertTrue([m.original_content for m in host.messages] == [t + b"\r\n" for t in TEXTS])
        for message in host.messages:
            self.assertEqual((message.mail_from, message.rcpt_tos, message.secure),
                             ("sender@example.org", ["first@example.net", "second@example.net"],
                              security is not None))
        self.assertEqual(host.logins, [(USER, PASSWORD)])
        for secret in CREDENTIALS.values():
            self.assertNotIn(secret.rstrip("="), log)

    def test_plain(self):
        for program in PROGRAMS:
            with self.subTest(program):
                self.assert_delivers(program, None)

    def test_starttls(self):
        self.assert_delivers("tarnel32", "STARTTLS")

    def test_a_reply_forged_in_plain_does_not_count_inside_tls(self):
        self.assert_delivers("tarnel32", "STARTTLS", forged="\r\n250 no login here")

    def test_tls_from_the_start_to_a_bracketed_address(self):
        self.assert_delivers("tarnel32", "TLS", "[10.0.2.2]")

    def test_a_host_that_proves_nothing_gets_nothing(self):
        cases = [  # what the host offers, what is asked for, its certificate, trusted?, result
            ("STARTTLS", "STARTTLS", "IP:10.0.2.2", False, -32),
            ("TLS", "TLS", "IP:10.0.2.2", False, -32),
            ("STARTTLS", "STARTTLS", "IP:10.0.2.99", True, -32),
            ("TLS", "TLS", "DNS:other.test", True, -32),
            (None, "STARTTLS", "IP:10.0.2.2", True, -24),
            (None, "TLS", "IP:10.0.2.2", True, -32),
        ]
        for offered, wanted, name, trusted, result in cases:
            with self.subTest((offered, wanted, name)), Spool(TEXTS[:2]) as spool:
                certificate = make_certificate(spool.path, name)
                authority = certificate if trusted else make_certificate(spool.path, "DNS:ca.test")
                with MailHost(security=offered, certificate=certificate) as host:
                    spool.configure(**settings(host, "[10.0.2.2]", SMTPSEC=wanted))
                    code, log = spool.run("tarnel32", SSL_CERT_FILE=authority)
                self.assertIn(f"returned:  {result}.", log)
                self.assertEqual((code, spool.count("MSG"), host.logins, host.messages),
                                 (8, 2, [], []))

    def test_a_host_that_hangs_up_during_the_text(self):
        with socket.create_server(("127.0.0.1", 0)) as listener, \
                Spool(TEXTS[2:], MY_IP="DHCP",
                      SMTPHOST=f"10.0.2.2:{listener.getsockname()[1]}") as spool:
            listener.settimeout(60)
            for program in PROGRAMS:
                with spool.start(program) as run:
                    self.addCleanup(run.kill)
                    with listener.accept()[0] as peer:
                        for code in (b"220", b"250", b"250", b"250", b"250"):
                            peer.sendall(code + b"\r\n")
                            peer.recv(100)
                        peer.sendall(b"354\r\n")
                    run.communicate(timeout=100)
                self.assertEqual((run.returncode, spool.count("MSG")), (8, 1))

    def test_mail_goes_out_even_when_the_log_cannot(self):
        for redirection in (">&-", "| true"):
            with self.subTest(redirection), MailHost() as host, \
                    Spool(TEXTS[:2], **settings(host)) as spool:
                shell(f"cd '{spool.path}' && PKTDRV=user '{BUILD}/tarnel' {redirection}")
                self.assertEqual((len(host.messages), spool.count("MS$")), (2, 2))

    def test_the_configuration_beside_the_program_comes_first(self):
        with Spool(MY_IP="10.0.2.15", PRINT="beside") as home, Spool(PRINT="here") as spool:
            code, log = spool.run(shutil.copy(BUILD / "tarnel", home.path))
        self.assertEqual((code, log.splitlines()[2]), (2, "beside"))

    def test_a_frame_gets_its_answer(self):
        request = "0001080006040001" "0254524e4c01" "0a00020f" "000000000000" "0a000202"
        for probe in ("tests/probe16", "tests/probe32"):
            with self.subTest(probe), Spool() as spool:
                code, answer = spool.run(probe, "frame", "arp", request)
                self.assertEqual((code, answer[:16], answer[28:]),
                                 (0, "0001080006040002", "0a000202" + request[16:36]))

    def test_a_driver_that_cannot_be_had_is_explained(self):
        cases = [("tarnel", "bogus", "expected user, tap:NAME or tun:NAME"),
                 ("tarnel32", "tap:missing", "No such device")]
        with Spool() as spool:
            runs = [spool.start(program, PKTDRV=value) for program, value, _ in cases]
            for run, (_, value, reason) in zip(runs, cases):
                lines = run.communicate(timeout=60)[0].decode().splitlines()
                self.assertEqual((run.returncode, lines[2:]),
                                 (1, [f"PKTDRV={value}: {reason}.", "NO PACKET DRIVER FOUND."]))

    def test_only_tarnel32_links_openssl(self):
        self.assertEqual(["libssl" in shell(f"ldd '{BUILD / program}'") for program in PROGRAMS],
                         [False, True])

    def test_the_demo(self):
        demo = subprocess.run(["/usr/bin/python3", "-B", BUILD.parent / "scripts/demo.py"],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(demo.returncode, 0, demo.stdout + demo.stderr)
        for expected in ("secure connection.)", "Ready.  (3)", "Subject: Hello", "HELLO.MS$"):
            self.assertIn(expected, demo.stdout)


if __name__ == "__main__":
    unittest.main()
