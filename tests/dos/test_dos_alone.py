"""The DOS programs without a network."""

import unittest

import dosbox
from spool import Spool


class DosAlone(unittest.TestCase):
    def test_the_layer_and_the_pool_in_place(self):
        with Spool() as spool:
            (spool.path / "FILE.TXT").write_bytes(b"ab\x1acdef")
            [(level, log)] = dosbox.run(spool, ["LAYER  one two"])
        self.assertEqual(log.split("\r\n"), [
            "C:\\BIN\\LAYER.EXE", "one", "two",
            "a frame in place at 2, sum 65535",
            "heap 1 1 1",
            "overl 8|     -42|007|ab|x%|-70000",
            "files 2 0 7 -1 0",
            ""])
        self.assertEqual(level, 8)

    def test_without_a_driver(self):
        with Spool() as spool:
            [(level, log)] = dosbox.run(spool, ["TARNEL"])
        self.assertRegex(log, r"\ATARNEL v0\.17b initializing \. \. \.  Date:  "
                              r"\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}\r\n\r\n"
                              r"NO PACKET DRIVER FOUND\.\r\n\Z")
        self.assertEqual(level, 1)


if __name__ == "__main__":
    unittest.main()
