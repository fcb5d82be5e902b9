#!/usr/bin/env python3
"""Printable card sheets, checked with the tools a print shop would use: the pages and
text read back by pdftotext and pdfinfo, the fonts by pdffonts, and the barcodes read by
zbarimg from pages rendered at 300 dpi by pdftoppm.
Usage: pdf_sheets_test.py path/to/cardgen-cli"""

import hashlib
import json
import os
import pty
import re
import stat
import subprocess
import sys
import tempfile
import unittest

CLI = None
CAPTION = "面值 100 元"


def run(*args, env=None):
    return subprocess.run([CLI, *args], capture_output=True, timeout=300, env=env)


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

    def test_sheets_page_sizes_and_barcodes(self):
        cases = [
            # sheet, cards, pages, page size in points, cards on the first page
            ("a4-2x5", 25, 3, "595.276 x 841.89", 10),
            ("roll-80", 3, 3, "226.772 x 141.732", 1),
        ]
        for sheet, count, page_count, size, first_page in cases:
            with self.subTest(sheet=sheet):
                pdf = self.make("--sheet", sheet, "--count", str(count), "--caption", CAPTION, name=sheet + ".pdf")
                self.assertEqual(pages(pdf), page_count)
                self.assertIn(f"Page size:       {size} pts", tool("pdfinfo", pdf))
                self.assertEqual([card for card, _ in text_records(pdf)], card_numbers(count))
                self.assertEqual(sorted(barcodes(pdf, 1)),
                                 [("CODE-128", card) for card in card_numbers(first_page)])

    def test_qr_codes_read_one_cell_at_a_time(self):
        pdf = self.make("--qr", "--count", "24", "--caption", CAPTION, "--mode", "mixed", "--length", "12")
        records = text_records(pdf)
        self.assertEqual([card for card, _ in records], card_numbers(24))
        # a4-3x8 at 300 dpi: cells of 70 x 37 mm below a top margin of 0.5 mm.
        dots = 300 / 25.4
        for index, (card, password) in enumerate(records):
            row, column = divmod(index, 3)
            with self.subTest(card=card):
                found = barcodes(pdf, 1, round(column * 70 * dots), round((0.5 + row * 37) * dots),
                                 round(70 * dots), round(37 * dots))
                self.assertEqual(sorted(found), [("CODE-128", card), ("QR-Code", f"{card}\n{password}")])

    def test_bad_input_is_refused_before_anything_is_written(self):
        cases = [
            (["--format", "pdf", "--sheet", "a5"], "unknown --sheet 'a5' (use a4-3x8, a4-2x5, roll-80)"),
            (["--format", "pdf", "--face", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"], "is too long for its barcode"),
            (["--format", "pdf", "--sheet", "roll-80", "--face", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"],
             "is too long for its barcode"),
            (["--format", "pdf", "--face", "面值"], "cannot be a Code 128 symbol"),
            (["--format", "pdf", "--caption", CAPTION * 4], "--caption is"),
            (["--format", "pdf", "--caption", "a\nb"], "--caption may not hold control characters"),
            (["--format", "pdf", "--length", "200"], "a password of 200 characters does not fit"),
            (["--qr"], "--qr needs --format pdf"),
            (["--format", "csv", "--qr"], "--qr needs --format pdf"),
            (["--caption", "x"], "--caption needs --format pdf"),
            (["--format", "pdf", "--encoding", "gbk"], "--encoding has no meaning for --format pdf"),
        ]
        register = self.path("register.sqlite")
        for args, message in cases:
            with self.subTest(args=args):
                done = run(*args, "-o", self.path("cards.pdf"), "--register", register)
                self.assertEqual(done.returncode, 2, done.stderr.decode())
                self.assertIn(message, done.stderr.decode())
                self.assertEqual(os.listdir(self.dir), [])

    def test_the_font_is_found_under_every_locale(self):
        # The font's family names come in the locale's order, Chinese first under zh_*.
        for lang in ("C", "zh_CN.UTF-8", "zh_TW.UTF-8"):
            with self.subTest(lang=lang):
                env = dict(os.environ, LANG=lang, LC_ALL=lang, LANGUAGE=lang.split(".")[0])
                out = self.path(lang + ".pdf")
                done = run("--format", "pdf", "--count", "2", "-o", out, env=env)
                self.assertEqual(done.returncode, 0, done.stderr.decode())
                self.assertEqual(pages(out), 1)

    def test_a_terminal_gets_no_pdf(self):
        terminal, other_end = pty.openpty()
        try:
            done = subprocess.run([CLI, "--format", "pdf", "--count", "1"], stdout=other_end, stderr=subprocess.PIPE,
                                  timeout=60)
        finally:
            os.close(terminal)
            os.close(other_end)
        self.assertEqual(done.returncode, 2)
        self.assertIn("--format pdf writes a binary file", done.stderr.decode())


if __name__ == "__main__":
    CLI = sys.argv.pop(1)
    unittest.main()
