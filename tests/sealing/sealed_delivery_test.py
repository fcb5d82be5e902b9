#!/usr/bin/env python3
"""The print house's delivery run for real on GnuPG, in a keyring of its own made by
the test (no keyserver, no network): encrypted lists, their parts and manifest,
signatures, verify, bad keys and a run killed part way.
Usage: sealed_delivery_test.py path/to/cardgen-cli path/to/README.md"""

import hashlib
import json
import os
import random
import re
import signal
import time
import stat
import subprocess
import sys
import tempfile
import unittest

CLI = None
README = None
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
    gpg("--passphrase", "secret", "--quick-gen-key", "Locked Office <locked@example.org>", "ed25519", "sign", "never")
    KEYS["locked"] = fingerprint_of("locked@example.org")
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


class DeliveryTest(Folder):
    """The print house's set: parts of a carton each, a manifest, a signature."""

    def deliver(self, *extra, count="2500", every="1000"):
        os.makedirs(self.path("out"), exist_ok=True)
        self.cli("--count", count, "--encrypt-to", KEYS["printer"], "--sign-with", KEYS["sender"],
                 "--split-every", every, "--manifest", self.path("out/carton.json"),
                 "-o", self.path("out/carton.txt.gpg"), *extra)
        with open(self.path("out/carton.json"), encoding="utf-8") as f:
            return json.load(f)

    def test_parts_manifest_and_signature(self):
        manifest = self.deliver()
        names = ["carton.%04d.txt.gpg" % n for n in (1, 2, 3)]
        self.assertEqual(sorted(os.listdir(self.path("out"))), names + ["carton.json", "carton.json.asc"])
        self.assertEqual([f["name"] for f in manifest["files"]], names)
        self.assertEqual([f["lines"] for f in manifest["files"]], [1000, 1000, 500])
        self.assertEqual(manifest["recipients"], [KEYS["printer"]])
        self.assertEqual(manifest["signed_by"], KEYS["sender"])
        self.assertEqual(manifest["count"], 2500)
        self.assertEqual(manifest["line_length"], len("56M5FA1B2C00001  12345678\r\n"))
        whole = b""
        for f in manifest["files"]:
            path = self.path("out/" + f["name"])
            with open(path, "rb") as data:
                raw = data.read()
            self.assertEqual((len(raw), hashlib.sha256(raw).hexdigest()), (f["size"], f["sha256"]))
            plain = decrypt(path)
            self.assertEqual(hashlib.sha256(plain).hexdigest(), f["plain_sha256"])
            lines = plain.splitlines()
            self.assertEqual(len(lines), f["lines"])
            self.assertEqual((lines[0].split()[0].decode(), lines[-1].split()[0].decode()),
                             (f["first_card"], f["last_card"]))
            self.assertTrue(all(len(line) + 2 == manifest["line_length"] for line in lines))
            whole += plain
        self.assertEqual(hashlib.sha256(whole).hexdigest(), manifest["sha256"])
        gpg("--verify", self.path("out/carton.json.asc"), self.path("out/carton.json"))
        self.assertNoPasswordIn(whole, [self.path("out"), self.tmpdir])
        result = self.cli("verify", "--manifest", self.path("out/carton.json"))
        self.assertIn(b"good signature", result.stdout)
        part = self.cli("verify", self.path("out/carton.0001.txt.gpg")).stdout
        self.assertIn(("signed by %s, good signature" % KEYS["sender"]).encode(), part)

    def test_csv_parts_each_have_the_header(self):
        manifest = self.deliver("--format", "csv", count="5", every="2")
        for f in manifest["files"]:
            plain = decrypt(self.path("out/" + f["name"])).decode().splitlines()
            self.assertEqual(plain[0], "card_number,password")
            self.assertEqual(len(plain) - 1, f["lines"])
        self.cli("verify", "--manifest", self.path("out/carton.json"))

    def test_a_flipped_byte_is_found(self):
        self.deliver()
        cases = {"a part": "out/carton.0002.txt.gpg", "the manifest": "out/carton.json",
                 "the signature": "out/carton.json.asc"}
        for what, name in cases.items():
            with self.subTest(what):
                path = self.path(name)
                with open(path, "rb") as f:
                    original = f.read()
                at = len(original) // 2 if what != "the manifest" else original.index(b'"lines": 1000') + 10
                flipped = original[:at] + bytes([original[at] ^ 0x01]) + original[at + 1:]
                with open(path, "wb") as f:
                    f.write(flipped)
                result = run("verify", "--manifest", self.path("out/carton.json"), env=self.env)
                self.assertIn(result.returncode, (1, 2), result.stdout)
                self.assertNotIn(b"no problems found", result.stdout)
                with open(path, "wb") as f:
                    f.write(original)
        self.cli("verify", "--manifest", self.path("out/carton.json"))

    def test_a_missing_part_is_found(self):
        self.deliver()
        os.unlink(self.path("out/carton.0003.txt.gpg"))
        result = self.cli("verify", "--manifest", self.path("out/carton.json"), status=1)
        self.assertIn(b"carton.0003.txt.gpg: missing", result.stdout)

    def test_an_existing_file_is_never_replaced(self):
        os.mkdir(self.path("out"))
        for taken in ("carton.0002.txt.gpg", "carton.json", "carton.json.asc"):
            with self.subTest(taken):
                with open(self.path("out/" + taken), "w") as f:
                    f.write("keep")
                result = run("--count", "2500", "--encrypt-to", KEYS["printer"], "--sign-with", KEYS["sender"],
                             "--split-every", "1000", "--manifest", self.path("out/carton.json"),
                             "-o", self.path("out/carton.txt.gpg"), env=self.env)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(b"exists already", result.stderr)
                self.assertEqual(os.listdir(self.path("out")), [taken])
                os.unlink(self.path("out/" + taken))


class BadInputTest(Folder):
    """Each refused before anything is written, with status 2 and a message naming what is wrong."""

    def test_refusals(self):
        key_file_of_two = os.path.join(HOME, "two.asc")
        with open(key_file_of_two, "wb") as f:
            f.write(gpg("--armor", "--export", KEYS["printer"], KEYS["sender"]).stdout)
        cases = [
            (["--encrypt-to", "nobody@example.org"], b"neither a key file nor a key in the keyring"),
            (["--encrypt-to", KEYS["expired"]], b"has expired"),
            (["--encrypt-to", KEYS["revoked"]], b"is revoked"),
            (["--encrypt-to", KEYS["sender"]], b"no valid subkey that can encrypt"),
            (["--encrypt-to", key_file_of_two], b"holds 2 keys"),
            (["--encrypt-to", "example.org"], b"names"),
            (["--encrypt-to", KEYS["printer"], "--sign-with", "nobody@example.org"], b"secret key"),
            (["--encrypt-to", KEYS["printer"], "--sign-with", KEYS["revoked"]], b"is revoked"),
            (["--split-every", "0"], b"--split-every must be"),
            (["--sign-with", KEYS["sender"]], b"--sign-with signs"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = run("--count", "10", *args, "-o", self.path("cards.gpg"), env=self.env)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(os.listdir(self.dir), ["tmp"])
                self.assertEqual(os.listdir(self.tmpdir), [])

    def test_signing_needs_the_agent(self):
        """A keyring whose agent cannot be reached, and one whose key is locked with no way to unlock it."""
        cases = ((("gpg.conf", "no-autostart\n"), KEYS["sender"], b"no gpg-agent"),
                 (("gpg-agent.conf", "pinentry-program /bin/false\n"), KEYS["locked"], b"cannot sign with"))
        for setting, signer, message in cases:
            with self.subTest(setting):
                home = self.path("home")
                subprocess.run(["cp", "-a", HOME, home], check=True)
                subprocess.run(["gpgconf", "--homedir", home, "--kill", "gpg-agent"], check=False)
                with open(os.path.join(home, setting[0]), "a") as f:
                    f.write(setting[1])
                result = run("--count", "10", "--encrypt-to", KEYS["printer"], "--sign-with", signer,
                             "-o", self.path("cards.gpg"), env=dict(self.env, GNUPGHOME=home))
                subprocess.run(["gpgconf", "--homedir", home, "--kill", "gpg-agent"], check=False)
                subprocess.run(["rm", "-rf", home], check=True)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.path("cards.gpg")))

    def test_a_list_for_a_key_not_at_hand(self):
        self.cli("--count", "10", "--encrypt-to", KEYS["printer"], "-o", self.path("cards.gpg"))
        empty = self.path("empty-home")
        os.mkdir(empty, 0o700)
        result = run("verify", self.path("cards.gpg"), env=dict(self.env, GNUPGHOME=empty))
        self.assertEqual(result.returncode, 2, result.stderr)
        subkey = gpg("--with-colons", "--list-keys", KEYS["printer"]).stdout.decode().split("sub:")[1].split(":")[3]
        self.assertIn(subkey.encode(), result.stderr)
        subprocess.run(["gpgconf", "--homedir", empty, "--kill", "gpg-agent"], check=False)


class KillTest(Folder):
    def test_nothing_is_left_behind(self):
        """Killed outright, or stopped by a signal, part way through its parts."""
        os.mkdir(self.path("out"))
        for sig in (signal.SIGKILL, signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig):
                child = subprocess.Popen([CLI, "--count", "50000000", "--encrypt-to", KEYS["printer"],
                                          "--split-every", "1000000", "--manifest", self.path("out/c.json"),
                                          "-o", self.path("out/c.txt.gpg")],
                                         env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                time.sleep(1.5)
                self.assertIsNone(child.poll(), child.stderr.read() if child.poll() is not None else "")
                child.send_signal(sig)
                child.wait(timeout=30)
                self.assertEqual(child.returncode, -sig)
                time.sleep(0.2)  # the encrypting gpg sees its input end
                self.assertEqual(os.listdir(self.path("out")), [])
                self.assertEqual(os.listdir(self.tmpdir), [])


    def test_gpg_killed_part_way_is_a_failure(self):
        """gpg dies while it encrypts: the run says so and keeps nothing, never a cut message."""
        os.mkdir(self.path("out"))
        child = subprocess.Popen([CLI, "--count", "50000000", "--encrypt-to", KEYS["printer"],
                                  "-o", self.path("out/c.txt.gpg")],
                                 env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(1.5)
        encrypting = [pid for pid in os.listdir("/proc") if pid.isdigit() and gpg_encrypting(pid)]
        self.assertEqual(len(encrypting), 1)
        os.kill(int(encrypting[0]), signal.SIGKILL)
        _, err = child.communicate(timeout=30)
        self.assertEqual(child.returncode, 1)
        self.assertIn(b"GnuPG could not encrypt: gpg ended before the message was whole", err)
        self.assertEqual(os.listdir(self.path("out")), [])
        self.assertEqual(os.listdir(self.tmpdir), [])


def gpg_encrypting(pid):
    """Whether the process is a gpg encrypting in the test's keyring."""
    try:
        with open("/proc/%s/cmdline" % pid, "rb") as f:
            args = f.read().split(b"\0")
        with open("/proc/%s/environ" % pid, "rb") as f:
            home = b"GNUPGHOME=" + HOME.encode() in f.read().split(b"\0")
    except OSError:
        return False
    return os.path.basename(args[0]) == b"gpg" and b"--encrypt" in args and home


class ReadmeTest(Folder):
    def test_the_print_house_round_trip(self):
        """The README's commands as they stand, in a keyring of their own; gpg in batch mode."""
        with open(README, encoding="utf-8") as f:
            text = f.read()
        block = re.search(r"## Sealed delivery to the print house\n.*?```sh\n(.*?)```", text, re.S).group(1)
        bin_dir, home = self.path("bin"), self.path("home")
        os.mkdir(bin_dir)
        os.mkdir(home, 0o700)
        os.symlink(CLI, os.path.join(bin_dir, "cardgen-cli"))
        with open(os.path.join(bin_dir, "gpg"), "w") as f:
            f.write('#!/bin/sh\nexec /usr/bin/gpg --batch --pinentry-mode loopback --passphrase "" "$@"\n')
        os.chmod(os.path.join(bin_dir, "gpg"), 0o755)
        env = dict(self.env, GNUPGHOME=home, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        try:
            subprocess.run(["gpg", "--quick-gen-key", "Card Office <office@example.org>", "ed25519", "sign", "never"],
                           env=env, check=True, capture_output=True)
            work = self.path("work")
            os.mkdir(work)
            result = subprocess.run(["bash", "-euo", "pipefail", "-c", block], cwd=work, env=env,
                                    capture_output=True, timeout=600)
            self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
            self.assertIn(b"no problems found", result.stdout)
            names = sorted(os.listdir(work))
            self.assertEqual(names[:2], ["carton.0001.txt", "carton.0001.txt.gpg"])
            self.assertEqual(names[-4:], ["carton.0100.txt.gpg", "carton.json", "carton.json.asc", "print-house.asc"])
            with open(os.path.join(work, "carton.0001.txt"), "rb") as f:
                self.assertEqual(len(f.read().splitlines()), 1000)
        finally:
            subprocess.run(["gpgconf", "--homedir", home, "--kill", "gpg-agent"], check=False)


def main():
    global CLI, HOME, README
    CLI = os.path.abspath(sys.argv.pop(1))
    README = os.path.abspath(sys.argv.pop(1))
    with tempfile.TemporaryDirectory() as home:
        HOME = os.environ["GNUPGHOME"] = home
        make_keys()
        try:
            unittest.main(verbosity=2)
        finally:
            subprocess.run(["gpgconf", "--kill", "gpg-agent"], check=False)


if __name__ == "__main__":
    main()
