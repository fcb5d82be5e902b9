#!/usr/bin/env python3
"""A batch's life run for real: real batches in a real SQLite register, the state
files and their .mac checked by Python's own hmac, the README's reference redeemer
answering for cards in every state, and the audit shown a register edited behind
its back. Usage: state_files_test.py path/to/cardgen-cli path/to/README.md"""

import csv
import datetime
import hashlib
import hmac
import io
import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import unittest

CLI = None
README = None


def readme_snippets():
    """Every Python snippet of the README, run in one namespace as a server would hold them."""
    with open(README, encoding="utf-8") as f:
        blocks = re.findall(r"```python\n(.*?)```", f.read(), re.S)
    namespace = {}
    for block in blocks:
        exec(block, namespace)
    return namespace


class StateFilesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.register = self.path("register.sqlite")
        self.key = self.path("server.key")
        self.assertEqual(self.cli("keygen", self.key).returncode, 0)
        with open(self.key) as f:
            self.key_hex = f.read().strip()

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def cli(self, *args):
        env = dict(os.environ, CARDGEN_REGISTER=self.register)
        return subprocess.run([CLI, *args], capture_output=True, timeout=120, env=env)

    def ok(self, *args):
        result = self.cli(*args)
        self.assertEqual(result.returncode, 0, (args, result.stderr))
        return result.stdout.decode()

    def issue(self, batch, *extra, face="中"):
        """A batch of ten cards: its (card, password) pairs and its hash file."""
        out, hashes = self.path(batch + ".csv"), self.path(batch + ".hashes")
        self.ok("--face", face, "--batch", batch, "--start", "001", "--count", "10", "--format", "csv",
                "-o", out, "--hashes", hashes, "--key", self.key, *extra)
        with open(out, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))[1:]
        return [tuple(row) for row in rows], hashes

    def changes(self, since, name, *extra):
        out = self.path(name)
        self.ok("batches", "changes", "--since", str(since), "-o", out, "--key", self.key, *extra)
        return out

    def test_redeemer_answers_for_every_state(self):
        snippet = readme_snippets()
        active, active_hashes = self.issue("ACT", "--check-char", "iso7064", face="100")
        waiting, waiting_hashes = self.issue("WAIT")
        voided, voided_hashes = self.issue("VOID")
        expiring, expiring_hashes = self.issue("OLD", "--valid-until", "2099-12-31")
        for batch in ("1", "3", "4"):
            self.ok("batches", "deliver", batch)
            self.ok("batches", "activate", batch)
        self.ok("batches", "lock", "1", "--cards", active[3][0] + "-" + active[5][0], "--reason", "carton stolen")
        self.ok("batches", "void", "3", "--reason", "misprinted")
        self.ok("batches", "valid-until", "4", "2020-01-01", "--reason", "recalled")
        first = self.changes(0, "states-1.csv")
        # Unlocking the batch after a lock of the whole batch keeps the carton locked.
        self.ok("batches", "lock", "1", "--reason", "stock count")
        self.ok("batches", "unlock", "1", "--reason", "stock count done")
        head = self.ok("batches", "audit", "--head").strip()
        second = self.changes(int(head.split(":")[0]) - 2, "states-2.csv")

        hashes = {}
        for path in (active_hashes, waiting_hashes, voided_hashes, expiring_hashes):
            hashes.update(snippet["load_hashes"](path))
        states = snippet["load_states"](self.key_hex, [first, second, first])  # one file twice: no harm
        redeem = lambda card, password: snippet["redeem"](self.key_hex, hashes, states, card, password)
        expected = {active[0]: "OK", active[3]: "LOCKED", active[5]: "LOCKED", active[6]: "OK",
                    waiting[0]: "NOT_ACTIVE", voided[0]: "VOID", expiring[0]: "EXPIRED"}
        for (card, password), answer in expected.items():
            self.assertEqual(redeem(card, password), answer, card)
        card, password = active[0]
        self.assertEqual(redeem(card, password[::-1] + "x"), "WRONG_PASSWORD")
        self.assertEqual(redeem("100ACT999", password), "UNKNOWN")

        # A file changed after it was written is refused by its .mac.
        with open(second, "a", encoding="utf-8") as f:
            f.write(active[3][0] + "," + active[3][0] + ",active,,1,9999,2026-01-01T00:00:00Z,forged\n")
        with self.assertRaises(ValueError):
            snippet["load_states"](self.key_hex, [second])

        # The card's state as the register gives it.
        shown = json.loads(self.ok("batches", "state", active[4][0], "--json"))
        self.assertEqual((shown["state"], shown["batch"], shown["batchState"]), ("locked", 1, "active"))
        self.assertEqual(shown["event"]["kind"], "unlock")
        self.assertIn("valid until  2020-01-01, past", self.ok("batches", "state", expiring[0][0]))

    def test_state_file_records_and_mac(self):
        cards, _ = self.issue("ABC")
        self.ok("batches", "deliver", "1", "--reason", "courier, 3 cartons")
        out = self.changes(0, "states.csv")
        with open(out, "rb") as f:
            data = f.read()
        with open(out + ".mac", "rb") as f:
            self.assertEqual(f.read(), hmac.new(bytes.fromhex(self.key_hex), data, hashlib.sha256).hexdigest().encode() + b"\n")
        self.assertNotIn(b"\r", data)
        rows = list(csv.DictReader(io.StringIO(data.decode("utf-8"), newline="")))
        self.assertEqual([(r["state"], r["seq"], r["reason"]) for r in rows],
                         [("pending", "1", ""), ("issued", "2", ""), ("delivered", "3", "courier, 3 cartons")])
        self.assertEqual((rows[2]["first"], rows[2]["last"], rows[2]["batch"]), (cards[0][0], cards[-1][0], "1"))
        jsonl = self.changes(2, "states.jsonl", "--format", "jsonl")
        with open(jsonl, encoding="utf-8") as f:
            objects = [json.loads(line) for line in f]
        self.assertEqual(len(objects), 1)
        self.assertEqual(objects[0]["seq"], 3)
        self.assertEqual(objects[0]["valid_until"], None)
        self.assertEqual(objects[0]["first"], cards[0][0])

    def test_refusals_and_no_change(self):
        self.issue("ABC")
        cases = [(("batches", "activate", "1"), 2, "cannot activate a batch that is issued: deliver it first"),
                 (("batches", "lock", "1", "--cards", "中ABC001-中ABC002", "--reason", "x"), 2,
                  "cannot lock cards of a batch that is issued"),
                 (("batches", "lock", "1"), 2, "lock needs --reason TEXT"),
                 (("batches", "deliver", "9"), 2, "no batch 9 in the register"),
                 (("batches", "valid-until", "1", "2026-02-30"), 2, "is not a date"),
                 (("batches", "deliver", "1", "--reason", "a\nb"), 2, "control bytes"),
                 (("batches", "state", "中ABC011"), 2, "no card '中ABC011' in the register"),
                 (("batches", "audit", "--expect", "3:abc"), 2, "--expect takes SEQ:HASH"),
                 (("batches", "changes", "--since", "0"), 2, "changes needs -o FILE"),
                 (("--count", "3", "--valid-until", "2020-01-01"), 2, "is past")]
        for args, status, message in cases:
            with self.subTest(args=args):
                result = self.cli(*args)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr.decode())
        self.ok("batches", "deliver", "1")
        self.assertIn("batch 1 is delivered already; nothing changed", self.ok("batches", "deliver", "1"))
        self.assertIn("state", self.ok("batches", "--help"))

    def test_audit_finds_an_edit_and_a_cut_tail(self):
        self.issue("ABC")
        self.issue("DEF")
        head = self.ok("batches", "audit", "--head").strip()
        self.assertRegex(head, r"^4:[0-9a-f]{64}$")
        self.assertIn("4 events, chained without a break", self.ok("batches", "audit", "--expect", head))
        db = sqlite3.connect(self.register)
        with self.assertRaises(sqlite3.DatabaseError):
            db.execute("UPDATE batch_event SET reason = 'forged' WHERE seq = 2")
        db.execute("DROP TRIGGER batch_event_never_changed")
        db.execute("DROP TRIGGER batch_event_never_deleted")
        db.execute("UPDATE batch_event SET os_user = 'nobody else' WHERE seq = 2")
        db.commit()
        edited = self.cli("batches", "audit")
        self.assertEqual(edited.returncode, 1)
        self.assertIn("event 2 does not match its hash", edited.stderr.decode())
        db.execute("DELETE FROM batch_event WHERE seq >= 2")
        db.commit()
        db.close()
        self.assertEqual(self.cli("batches", "audit").returncode, 0)
        cut = self.cli("batches", "audit", "--expect", head)
        self.assertEqual(cut.returncode, 1)
        self.assertIn("no longer holds the kept event 4", cut.stderr.decode())


if __name__ == "__main__":
    CLI, README = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=1)
