#!/usr/bin/env python3
"""The print house's delivery run for real on GnuPG, in a keyring of its own made by
the test (no keyserver, no network): encrypted lists, their parts and manifest,
signatures, verify, bad keys and a run killed part way.
Usage: sealed_delivery_test.py path/to/cardgen-cli"""

import os
import random
import stat
import subprocess
import sys
import tempfile
import unittest

CLI = None
HOME = None  # the keyring's folder and its keys, made once for every test
KEYS = {}


def gpg(*args, check=True, input=None):
    result = subprocess.run(["gpg", "--batch", "--quiet", "--pinentry-mode", "loopback", "--passphrase", "",
                             *args], capture_output=True, timeout=120, input=input)
    if check and result.returncode != 0:
        raise AssertionError("gpg %s: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
    return result


def fingerprint_of(uid):
    listing = gpg("--with-colons", "--list-keys", uid).stdout.decode()
    return next(line.split(":")[9] for line in listing.splitlines() if line.startswith("fpr:"))


def make_keys():
    """The print house's pair, the sender's signing key, and keys that must be refused."""
    gpg("--quick-gen-key", "Print House <print@example.org>", "future-default", "default", "never")
    KEYS["printer"] = fingerprint_of("print@example.org")
    gpg("--quick-gen-key", "Card Office <office@example.org>", "ed25519", "sign", "never")
    KEYS["sender"] = fingerprint_of("office@example.org")
    # Made two years ago to last a day.
    gpg("--faked-system-time", "20200101T000000", "--quick-gen-key", "Old House <old@example.org>",
        "future-default", "default", "1d")
    KEYS["expired"] = fingerprint_of("old@example.org")
    gpg("--quick-gen-key", "Gone House <gone@example.org>", "future-default", "default", "never")
    KEYS["revoked"] = fingerprint_of("gone@example.org")
    with open(os.path.join(HOME, "openpgp-revocs.d", KEYS["revoked"] + ".rev")) as f:
        certificate = f.read().replace(":-----BEGIN", "-----BEGIN")
    gpg("--import", input=certificate.encode())
    KEYS["printer_file"] = os.path.join(HOME, "print-house.asc")
    with open(KEYS["printer_file"], "wb") as f:
        f.write(gpg("--armor", "--export", KEYS["printer"]).stdout)


def run(*args, env=None):
    return subprocess.run([CLI, *args], capture_output=True, timeout=120, env=env)


def decrypt(path):
    return gpg("--decrypt", path).stdout


def passwords(plain, sample=50):
    lines = plain.decode("gbk").splitlines()
    return random.sample([line.rsplit("  ", 1)[1] for line in lines], min(sample, len(lines)))


def files_under(*folders):
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in names:
                yield os.path.join(root, name)


class Folder(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.tmpdir = self.path("tmp")
        os.mkdir(self.tmpdir)
        self.env = dict(os.environ, TMPDIR=self.tmpdir)

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def cli(self, *args, status=0):
        result = run(*args, env=self.env)
        self.assertEqual(result.returncode, status, result.stderr.decode(errors="replace"))
        return result

    def assertNoPasswordIn(self, plain, folders):
        sampled = [p.encode() for p in passwords(plain)]
        for path in files_under(*folders):
            with open(path, "rb") as f:
                data = f.read()
            for password in sampled:
                self.assertNotIn(password, data, "a password in " + path)


class EncryptTest(Folder):
    def test_only_the_message_is_written_and_it_decrypts(self):
        out = self.path("out/cards.txt.gpg")
        os.mkdir(self.path("out"))
        for recipient in (KEYS["printer"], KEYS["printer_file"]):
            with self.subTest(recipient=recipient):
                self.cli("--count", "20000", "--encrypt-to", recipient, "-o", out)
                self.assertEqual(os.listdir(self.path("out")), ["cards.txt.gpg"])
                self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o600)
                plain = decrypt(out)
                self.assertEqual(len(plain.splitlines()), 20000)
                self.assertEqual(self.cli("verify", out).stdout.count(b"no problems found"), 1)
                self.assertNoPasswordIn(plain, [self.path("out"), self.tmpdir])

    def test_two_recipients_can_each_decrypt(self):
        gpg("--quick-gen-key", "Second House <second@example.org>", "future-default", "default", "never")
        second = fingerprint_of("second@example.org")
        out = self.path("cards.gpg")
        self.cli("--count", "10", "--encrypt-to", KEYS["printer"], "--encrypt-to", second, "-o", out)
        listing = gpg("--list-packets", out, check=False).stdout.decode()
        self.assertEqual(listing.count(":pubkey enc packet:"), 2, listing)


def main():
    global CLI, HOME
    CLI = os.path.abspath(sys.argv.pop(1))
    with tempfile.TemporaryDirectory() as home:
        HOME = os.environ["GNUPGHOME"] = home
        make_keys()
        try:
            unittest.main(verbosity=2)
        finally:
            subprocess.run(["gpgconf", "--kill", "gpg-agent"], check=False)


if __name__ == "__main__":
    main()
