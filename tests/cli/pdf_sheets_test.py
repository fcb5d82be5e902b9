#!/usr/bin/env python3
"""Printable card sheets, checked with the tools a print shop would use: the pages and
text read back by pdftotext and pdfinfo, the fonts by pdffonts, and the barcodes read by
zbarimg from pages rendered at 300 dpi by pdftoppm.
Usage: pdf_sheets_test.py path/to/cardgen-cli"""

import hashlib
import json
import os
import re
import stat
import subprocess
import sys
import tempfile
import unittest

CLI = None
CAPTION = "面值 100 元"


def run(*args):
    return subprocess.run([CLI, *args], capture_output=True, timeout=300)


def tool(*args):
    done = subprocess.run(args, capture_output=True, timeout=300, check=True)
    return done.stdout.decode("utf-8")


def card_numbers(count, face="56M5F", batch="A1B2C", start=1, width=5):
    return [f"{face}{batch}{n:0{width}d}" for n in range(start, start + count)]


def pages(pdf):
    return int(re.search(r"^Pages:\s+(\d+)", tool("pdfinfo", pdf), re.M).group(1))


def text_records(pdf):
    """(card number, password) pairs in the order pdftotext reads the cards."""
    words = tool("pdftotext", "-raw", "-enc", "UTF-8", pdf, "-").split()
    words = [w for w in words if w not in CAPTION.split()]
    return list(zip(words[0::2], words[1::2]))


def barcodes(pdf, page, x=None, y=None, w=None, h=None):
    """What zbarimg reads on one page rendered at 300 dpi, or on a part of it, as
    (symbol type, data)."""
    crop = [] if x is None else ["-x", str(x), "-y", str(y), "-W", str(w), "-H", str(h)]
    image = subprocess.run(["pdftoppm", "-r", "300", "-gray", "-f", str(page), "-l", str(page), *crop, pdf],
                           capture_output=True, timeout=300, check=True).stdout
    scan = subprocess.run(["zbarimg", "-q", "--xml", "-"], input=image, capture_output=True, timeout=300)
    symbols = re.findall(r"<symbol type='([^']+)'.*?<data><!\[CDATA\[(.*?)\]\]></data>", scan.stdout.decode(), re.S)
    return symbols


class Sheets(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def make(self, *args, name="cards.pdf"):
        out = self.path(name)
        done = run("--format", "pdf", "-o", out, *args)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        return out

    def test_a4_3x8_text_barcodes_fonts_and_register(self):
        register = self.path("register.sqlite")
        pdf = self.make("--count", "100", "--caption", CAPTION, "--register", register)
        self.assertEqual(pages(pdf), 5)
        self.assertEqual(stat.S_IMODE(os.stat(pdf).st_mode), 0o600)

        records = text_records(pdf)
        self.assertEqual([card for card, _ in records], card_numbers(100))
        for card, password in records:
            self.assertRegex(password, r"^\d{8}$", card)
        self.assertEqual(tool("pdftotext", "-enc", "UTF-8", pdf, "-").count(CAPTION), 100)

        fonts = tool("pdffonts", pdf).splitlines()[2:]
        self.assertTrue(fonts)
        for row in fonts:
            self.assertIn("WenQuanYi", row)
            # name, type, encoding, then emb sub uni object id
            self.assertEqual(row.split()[-5:-3], ["yes", "yes"], row)

        for page, first in ((1, 1), (5, 97)):
            expected = card_numbers(24 if page == 1 else 4, start=first)
            found = barcodes(pdf, page)
            self.assertEqual(sorted(found), sorted(("CODE-128", card) for card in expected))

        batch = json.loads(run("batches", "--json", "--register", register).stdout)[0]
        self.assertEqual(batch["count"], 100)
        with open(pdf, "rb") as f:
            self.assertEqual(batch["file"]["sha256"], hashlib.sha256(f.read()).hexdigest())


if __name__ == "__main__":
    CLI = sys.argv.pop(1)
    unittest.main()
