"""TARNEL.EXE in DOSBox, against dnsmasq and aiosmtpd in a private network."""

import re
import unittest

import dosbox
from hosts import (HOST_ADDRESS, PASSWORD, USER, MailHost, device, dnsmasq, enter_private_network,
                   shell)
from spool import CREDENTIALS, STATIC, Spool, awkward_text

ROOM_FOR_INTERRUPTS = 4096


def run_with_driver(spool, *commands):
    with dosbox.bridge() as serial:
        return dosbox.run(spool, ["SERIAL", *commands], serial)[1:]


class DosNetwork(unittest.TestCase):
    def test_mail_is_delivered(self):
        texts = [b".short", awkward_text(60_000), awkward_text(3_000)]
        with device("tap"), dnsmasq(), MailHost(HOST_ADDRESS) as host, Spool(texts) as spool:
            (spool.path / "TARNEL.CFG").unlink()
            (spool.path / "BIN").mkdir()
            spool.configure("BIN/TARNEL.CFG", MY_IP="DHCP", HOSTNAME="pc",
                            SMTPHOST=f"mail:{host.port}", B64USRID=CREDENTIALS["B64USRID"])
            first, second = run_with_driver(spool, "TARNEL " + CREDENTIALS["B64PASSW"], "TARNEL")
            self.assertEqual((first[0], spool.count("MSG"), spool.count("MS$")), (0, 0, 3), first[1])

        self.assertTrue([m.original_content for m in host.messages] == [t + b"\r\n" for t in texts])
        self.assertEqual(host.logins, [(USER, PASSWORD)])
        log = first[1]
        self.assertNotRegex(log, r"[^\r]\n|\r\r")
        self.assertIn(f"Opening port:  {host.port}\r\non SMTP host:  mail . . .\r\n", log)
        self.assertIn("Sending:  EHLO pc.test\r\n", log)
        self.assertIn("Sending:  DATA\r\n 1 2 3\r\nSending:  \r\n.\r\nReceived: 250 OK\r\n\r\n"
                      "Done.\r\nRenaming it:  00001.MS$\r\n", log)
        self.assertTrue(log.endswith("3 Mail message file(s) sent and renamed successfully.\r\n"
                                     "Sending:  QUIT\r\nReceived: 221 Bye\r\n\r\n"), log)
        self.assertEqual(second[0], 2, second[1])

    def test_the_driver_is_released_when_dos_ends_the_program(self):
        with device("tap"), MailHost(HOST_ADDRESS) as host, \
                Spool([b"text"], **STATIC, HOSTNAME="pc",
                      SMTPHOST=f"{HOST_ADDRESS}:{host.port}") as spool:
            _, broken, again = run_with_driver(spool, "BREAKER", "TARNEL", "TARNEL")
        self.assertEqual((broken[0], again[0], len(host.messages)), (99, 0, 1), again[1])

    def test_the_deepest_calls_leave_room_on_the_stack(self):
        with device("tap"), dnsmasq("--dhcp-option=option:T1,3", "--dhcp-option=option:T2,8") as log, \
                MailHost(HOST_ADDRESS) as host, Spool([b"text"]) as spool:
            # A lookup eight includes deep, which prints an ICMP report from within its wait.
            shell("ip address add 192.0.2.2/24 dev wire")
            spool.configure(**STATIC, INCLUDE="1.CFG", IP="DHCP", HOSTNAME="pc",
                            SMTPHOST=f"{HOST_ADDRESS}:{host.port}")
            for depth in range(1, 8):
                spool.configure(f"{depth}.CFG", INCLUDE=f"{depth + 1}.CFG")
            spool.configure("8.CFG", NAMESERVER="192.0.2.2", DOMAINTO=2, DOMAINSLIST="test",
                            COOKIE="mail")
            # And a renewal of the lease within the wait for a reply.
            host.sender_delay = 9
            [(level, output)] = run_with_driver(spool, "GAUGE")
        self.assertEqual(level, 0, output)
        self.assertIn("ICMP: Port Unreachable", output)
        self.assertGreaterEqual(sum("DHCPACK" in line for line in log), 2)
        used, size = map(int, re.search(r"stack used (\d+) of (\d+)", output).groups())
        print(f"stack used {used} of {size}")
        self.assertLessEqual(used + ROOM_FOR_INTERRUPTS, size)


if __name__ == "__main__":
    enter_private_network()
    unittest.main()
