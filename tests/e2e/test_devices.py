"""Both stacks against the kernel and dnsmasq, over TAP and TUN in a private network."""

import random
import socket
import unittest

from hosts import (GUEST_ADDRESS, HOST_ADDRESS, MailHost, device, dnsmasq, enter_private_network,
                   make_certificate, shell)
from spool import STATIC, Spool

PROBES = ("tests/probe16", "tests/probe32")


class Devices(unittest.TestCase):
    def test_a_frame_gets_its_answer(self):
        arp_request = "0001080006040001" "{hw}" "c000020a" "000000000000" "c0000201"
        ping = "4500001c000100004001f6d4" "c000020a" "c0000201" "0800f7fd00010001"
        for probe in PROBES:
            with self.subTest(probe), Spool() as spool:
                with device("tap") as driver:
                    kernel_hw = shell("ip -brief link show wire").split()[2].replace(":", "")
                    request = arp_request.format(hw=f"{int(kernel_hw, 16) ^ 1:012x}")
                    code, answer = spool.run(probe, "frame", "arp", request, PKTDRV=driver)
                self.assertEqual((code, answer[12:36]), (0, "0002" + kernel_hw + "c0000201"))
                with device("tun") as driver:
                    code, answer = spool.run(probe, "frame", "ip", ping, PKTDRV=driver)
                self.assertEqual((code, answer[24:]), (0, "c0000201" "c000020a" "0000fffd00010001"))

    def assert_stack_works(self, probe, driver, settings):
        there, back = random.randbytes(1 << 20), random.randbytes(1 << 20)
        with Spool(**settings) as spool, socket.create_server((HOST_ADDRESS, 0)) as listener:
            (spool.path / "outgoing").write_bytes(there)
            port = str(listener.getsockname()[1])
            run = spool.start(probe, "stream", "mail", port, PKTDRV=driver)
            self.addCleanup(run.kill)
            listener.settimeout(60)
            with listener.accept()[0] as peer, peer.makefile("rb") as stream:
                peer.settimeout(60)
                self.assertTrue(stream.read(len(there)) == there)
                shell(f"ping -c 1 -w 10 {GUEST_ADDRESS}")
                shell(f"ip link set wire mtu 576 && ping -c 1 -w 10 -s 1400 {GUEST_ADDRESS}"
                      " && ip link set wire mtu 1500")
                peer.sendall(back)
            log = run.communicate(timeout=60)[0].decode()
            self.assertEqual((run.returncode, log), (0, f"address {GUEST_ADDRESS}\n"))
            self.assertTrue((spool.path / "incoming").read_bytes() == back)

    def test_lease_lookup_ping_and_stream_over_tap(self):
        for probe, mode in zip(PROBES, ("DHCP", "EDHCP")):
            with self.subTest(probe), device("tap") as driver, dnsmasq():
                self.assert_stack_works(probe, driver, {"MY_IP": mode})

    def test_lookup_ping_and_stream_over_tun(self):
        # dnsmasq leases nothing to a client without a hardware address.
        settings = {**STATIC, "NAMESERVER": HOST_ADDRESS, "DOMAINSLIST": "test"}
        for probe in PROBES:
            with self.subTest(probe), device("tun") as driver, dnsmasq():
                self.assert_stack_works(probe, driver, settings)

    def test_the_certificate_must_carry_the_host_name(self):
        for name, expected in (("DNS:mail.test", 0), ("DNS:other.test", 8),
                               (f"IP:{HOST_ADDRESS}", 8)):
            with self.subTest(name), device("tap") as driver, dnsmasq(), Spool([b"x"]) as spool:
                certificate = make_certificate(spool.path, name)
                with MailHost(HOST_ADDRESS, "STARTTLS", certificate) as host:
                    spool.configure(MY_IP="DHCP", SMTPHOST=f"mail.test:{host.port}", SMTPSEC="S")
                    code, log = spool.run("tarnel32", PKTDRV=driver, SSL_CERT_FILE=certificate)
                self.assertEqual((code, len(host.messages)), (expected, int(expected == 0)), log)


if __name__ == "__main__":
    enter_private_network()
    unittest.main()
