#!/usr/bin/env python3
"""The list, its hash file and verify, run for real: hashes checked by Python's own
hmac, the README's server snippet run against real output, and verify shown each
fault it must find. Usage: hash_files_test.py path/to/cardgen-cli path/to/README.md"""

import csv
import hashlib
import hmac
import io
import json
import os
import re
import stat
import subprocess
import sys
import tempfile
import unittest

CLI = None
README = None


def run(*args):
    return subprocess.run([CLI, *args], capture_output=True, timeout=120)


def readme_snippet():
    with open(README, encoding="utf-8") as f:
        text = f.read()
    blocks = re.findall(r"```python\n(.*?)```", text, re.S)
    assert blocks, "the README should hold the server snippet"
    namespace = {}
    exec(blocks[0], namespace)
    return namespace


def records(path, fmt, encoding):
    """(card number as text, password) of every line, read as a receiver would."""
    with open(path, "rb") as f:
        data = f.read()
    text = data.decode("gbk" if encoding == "gbk" else "utf-8")
    lines = text.splitlines()
    if fmt == "txt":
        return [tuple(line.rsplit("  ", 1)) for line in lines]
    if fmt == "csv":
        rows = list(csv.reader(io.StringIO(text, newline="")))
        assert rows[0] == ["card_number", "password"], rows[0]
        return [tuple(row) for row in rows[1:]]
    return [(o["card_number"], o["password"]) for o in map(json.loads, lines)]


class Folder(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.key = self.path("server.key")
        self.assertEqual(run("keygen", self.key).returncode, 0)

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def key_bytes(self, path=None):
        with open(path or self.key) as f:
            return bytes.fromhex(f.read().strip())

    def generate(self, *extra, name="cards", key=None):
        out, hashes = self.path(name), self.path(name + ".hashes")
        result = run("--count", "300", "--face", "中", "-o", out, "--hashes", hashes, "--key", key or self.key,
                     *extra)
        self.assertEqual(result.returncode, 0, result.stderr)
        return out, hashes, result


class HashFileTest(Folder):
    def test_keygen(self):
        with open(self.key, "rb") as f:
            text = f.read()
        self.assertRegex(text, rb"^[0-9a-f]{64}\n$")
        self.assertEqual(stat.S_IMODE(os.stat(self.key).st_mode), 0o600)
        refused = run("keygen", self.key)
        self.assertEqual(refused.returncode, 2)
        with open(self.key, "rb") as f:
            self.assertEqual(f.read(), text)

    def test_hashes_match_python_hmac_in_every_layout(self):
        layouts = [("txt", "gbk", []), ("txt", "utf-8", ["--encoding", "utf-8", "--eol", "lf"]),
                   ("csv", "utf-8", ["--format", "csv"]), ("csv", "gbk", ["--format", "csv", "--encoding", "gbk"]),
                   ("jsonl", "utf-8", ["--format", "jsonl"])]
        key = self.key_bytes()
        for fmt, encoding, extra in layouts:
            with self.subTest(format=fmt, encoding=encoding):
                out, hashes, result = self.generate(*extra)
                cards = records(out, fmt, encoding)
                self.assertEqual(len(cards), 300)
                self.assertEqual(cards[0][0], "中A1B2C00001")
                with open(hashes, "rb") as f:
                    data = f.read()
                self.assertNotIn(b"\r", data)
                lines = data.decode("utf-8").split("\n")
                with open(out, "rb") as f:
                    self.assertEqual(lines[0], "list_sha256," + hashlib.sha256(f.read()).hexdigest())
                self.assertEqual(lines[1], "card_number,hmac_sha256")
                self.assertEqual(lines[-1], "")
                expected = [card + "," + hmac.new(key, card.encode() + b"\0" + pw.encode(), hashlib.sha256).hexdigest()
                            for card, pw in cards]
                self.assertEqual(lines[2:-1], expected)
                # The key shows up nowhere.
                for secret in (key.hex().encode(), key.hex().upper().encode()):
                    self.assertNotIn(secret, result.stdout + result.stderr + data)

    def test_readme_snippet_checks_cards(self):
        snippet = readme_snippet()
        out, hashes, _ = self.generate("--format", "csv")
        with open(self.key) as f:
            key_hex = f.read().strip()
        table = snippet["load_hashes"](hashes)
        cards = records(out, "csv", "utf-8")
        for card, password in cards:
            self.assertTrue(snippet["card_is_valid"](key_hex, table, card, password), card)
        card, password = cards[5]
        wrong = ("1" if password[0] != "1" else "2") + password[1:]
        self.assertFalse(snippet["card_is_valid"](key_hex, table, card, wrong))
        self.assertFalse(snippet["card_is_valid"](key_hex, table, "中A1B2C99999", password))

    def test_both_or_neither(self):
        list_path = self.path("list.txt")
        with open(list_path, "w") as f:
            f.write("old list\n")
        missing = self.path("no-such-folder/cards.hashes")
        result = run("--count", "10", "-o", list_path, "--hashes", missing, "--key", self.key)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"no-such-folder/cards.hashes", result.stderr)
        with open(list_path) as f:
            self.assertEqual(f.read(), "old list\n")
        result = run("--count", "10", "-o", self.path("no-such-folder/x"), "--hashes", self.path("h"),
                     "--key", self.key)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(sorted(os.listdir(self.dir)), ["list.txt", "server.key"])

    def test_usage_errors_write_nothing(self):
        short_key = self.path("short.key")
        with open(short_key, "w") as f:
            f.write("abcd\n")
        out, hashes = self.path("out"), self.path("out.hashes")
        cases = [
            (["--hashes", hashes, "-o", out], "--hashes needs --key"),
            (["--key", self.key, "-o", out], "--key is only used with --hashes"),
            (["--hashes", hashes, "--key", self.key], "--hashes needs -o"),
            (["--hashes", out, "--key", self.key, "-o", out], "name the same file"),
            (["--hashes", self.key, "--key", self.key, "-o", out], "the key file is only read"),
            (["--hashes", hashes, "--key", short_key, "-o", out], "must hold 64 hex digits"),
            (["--hashes", hashes, "--key", self.path("none"), "-o", out], "cannot read key file"),
            (["--format", "jsonl", "--encoding", "gbk", "-o", out], "always UTF-8"),
            (["--hashes", hashes, "--key", self.key, "-o", "/dev/null"], "needs -o to name a regular file"),
            (["--format", "xml"], "unknown --format"),
            (["--eol", "cr"], "unknown --eol"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message.encode(), result.stderr)
                self.assertEqual(sorted(os.listdir(self.dir)), ["server.key", "short.key"])
                self.assertNotIn(b"abcd", result.stderr)

    def test_hash_file_is_for_its_owner_only(self):
        _, hashes, _ = self.generate()
        self.assertEqual(stat.S_IMODE(os.stat(hashes).st_mode), 0o600)

    def test_key_readable_by_others_is_used_with_a_warning(self):
        os.chmod(self.key, 0o644)
        _, _, result = self.generate()
        self.assertIn(b"warning", result.stderr)
        self.assertIn(b"chmod 600", result.stderr)


class VerifyTest(Folder):
    def verify(self, list_path, hashes=None, key=None):
        args = ["verify", list_path] + (["--hashes", hashes, "--key", key or self.key] if hashes else [])
        result = run(*args)
        return result.returncode, result.stdout.decode("utf-8", "replace") + result.stderr.decode()

    def test_clean_output_of_every_format_passes(self):
        for extra in ([], ["--encoding", "utf-8", "--eol", "lf"], ["--format", "csv"],
                      ["--format", "csv", "--encoding", "gbk", "--eol", "lf"], ["--format", "jsonl"],
                      ["--format", "jsonl", "--eol", "crlf"]):
            with self.subTest(extra=extra):
                out, hashes, _ = self.generate(*extra)
                status, text = self.verify(out, hashes)
                self.assertEqual(status, 0, text)
                self.assertIn("300 cards in 1 range", text)
                self.assertIn("中A1B2C00001 to 中A1B2C00300 (300)", text)
                self.assertIn("hashes: 300 of 300 cards match", text)
                self.assertIn("no problems found", text)

    def test_card_numbers_with_a_check_character_form_ranges(self):
        for scheme, codes, first in (("iso7064", [], "56M5FA1B2C00001T"),
                                     ("luhn", ["--face", "123", "--batch", "45"], "12345000017")):
            with self.subTest(scheme=scheme):
                out = self.path("cards." + scheme)
                result = run("--count", "1000", "--check-char", scheme, *codes, "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(out, "rb") as f:
                    first_line = f.readline()
                with open(out, "ab") as f:
                    f.write(first_line)
                status, text = self.verify(out)
                self.assertEqual(status, 1, text)
                # The last card repeats the first: 1001 cards, still one run of numbers.
                self.assertIn("1001 cards in 1 range", text)
                self.assertIn(first + " to ", text)
                self.assertRegex(text, r"cards\.%s:1001: card %s is on an earlier line too" % (scheme, first))

    def edited(self, path, edit):
        with open(path, "rb") as f:
            lines = f.read().split(b"\n")
        edit(lines)
        with open(path, "wb") as f:
            f.write(b"\n".join(lines))

    def test_finds_each_injected_fault(self):
        def change_password(lines):
            card, password = lines[4].rsplit(b"  ", 1)
            lines[4] = card + b"  " + (b"1" if password[:1] != b"1" else b"2") + password[1:]

        def drop_line(lines):
            del lines[9]

        def duplicate_card(lines):
            lines[20] = lines[3][:lines[3].index(b"  ")] + lines[20][lines[20].index(b"  "):]

        def byte_order_mark(lines):
            lines[0] = b"\xef\xbb\xbf" + lines[0]

        def mixed_line_ends(lines):
            lines[7] = lines[7].rstrip(b"\r")

        def truncate(lines):
            lines[-2] = lines[-2][:-3]
            del lines[-1]

        faults = [
            (change_password, r"cards\.hashes:7: the hash of card 中A1B2C00005 does not match"),
            (drop_line, r"cards\.hashes:12: card 中A1B2C00010 is not in the list"),
            (duplicate_card, r"cards:21: card 中A1B2C00004 is on an earlier line too"),
            (byte_order_mark, r"cards:1: starts with a byte-order mark"),
            (mixed_line_ends, r"cards:8: ends in LF where line 1 ends in CR LF"),
            (truncate, r"cards:300: has no line end: the file may be cut short"),
        ]
        for edit, expected in faults:
            with self.subTest(fault=edit.__name__):
                out, hashes, _ = self.generate()
                self.edited(out, edit)
                status, text = self.verify(out, hashes)
                self.assertEqual(status, 1, text)
                self.assertRegex(text, expected)

    def test_hashes_of_another_key_or_list(self):
        out, hashes, _ = self.generate()
        other_key = self.path("other.key")
        self.assertEqual(run("keygen", other_key).returncode, 0)
        status, text = self.verify(out, hashes, other_key)
        self.assertEqual(status, 1)
        self.assertIn("no hash matches: the key is not the one", text)
        self.assertIn("301 problems (the first 20 shown)", text)

        other, other_hashes, _ = self.generate("--batch", "ZZ", name="other")
        status, text = self.verify(out, other_hashes)
        self.assertEqual(status, 1)
        self.assertIn("hash file belongs to another list", text)

    def test_usage(self):
        out, hashes, _ = self.generate()
        for args, message in [((), "needs a list"), ((self.path("none"),), "cannot read"),
                              ((hashes,), "is a hash file, not a list"), ((out, "--hashes", hashes), "--hashes needs --key"),
                              ((self.dir,), "is a folder")]:
            with self.subTest(args=args):
                result = run("verify", *args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message.encode(), result.stderr)
        self.assertIn(b"apart from two checks for repeats", run("verify", "--help").stdout)


if __name__ == "__main__":
    CLI, README = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=1)
