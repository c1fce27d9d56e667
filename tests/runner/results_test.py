#!/usr/bin/env python3
"""The DOS runners' reading of a case's results: every case gives one
result, whatever else went wrong with it, so that the summary and the table
of scenario results count it once, and a failed case says FAIL from its
first line. The results are laid out in an OUT folder as a DOS run leaves
them, for two cases of one scenario file."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenarios  # noqa: E402

SCENARIO = """\
case first
  run SPANIT " abc"
  exit 3
  present KEPT.TXT size 4
end

case second
  run SPANIT " ab"
  exit 2
end

case third
  batch SAY.BAT
  only dos "a batch file"
  stdout "hi\\r\\n"
end
"""


class Results(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="batchlevel-results-")
        path = os.path.join(self.scratch.name, "two.scn")
        with open(path, "w") as handle:
            handle.write(SCENARIO)
        with open(os.path.join(self.scratch.name, "SAY.BAT"), "wb") as handle:
            handle.write(b"@ECHO hi\r\n")
        _, cases = scenarios.parse_file(path)
        self.numbered = list(enumerate(cases, 1))
        self.out = os.path.join(self.scratch.name, "OUT")
        os.makedirs(self.out)
        self.write(1, 3)
        self.write(2, 2)
        self.write(3, 0, b"hi\r\n")
        with open(os.path.join(self.out, "DONE.TXT"), "w") as handle:
            handle.write("done\r\n")

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, number, status, stdout=b""):
        label = scenarios.run_label(number, 0)
        with open(os.path.join(self.out, label + ".RC"), "w") as handle:
            handle.write(f"{status}\r\n")
        with open(os.path.join(self.out, label + ".TXT"), "wb") as handle:
            handle.write(stdout)

    def collect(self, sizes, more_problems=None):
        return scenarios.collect_results(self.out, self.numbered, "freedos", lambda label, path: False,
                                         lambda label, path: sizes.get(path), None, more_problems)

    def test_one_result_for_each_case(self):
        # (file sizes in the first case's folder, what the runner itself
        # found, whether the first case passes, lines its result must hold)
        table = [
            ({"KEPT.TXT": 4}, {}, True, []),
            ({"KEPT.TXT": 5}, {}, False, ["KEPT.TXT has 5 bytes, expected 4"]),
            ({}, {}, False, ["KEPT.TXT is missing"]),
            ({"KEPT.TXT": 4}, {1: ["the printer received b'', expected b'X'"]}, False,
             ["the printer received b'', expected b'X'"]),
            ({}, {1: ["the printer received b'', expected b'X'"]}, False,
             ["the printer received b'', expected b'X'", "KEPT.TXT is missing"]),
        ]
        for sizes, found, passes, lines in table:
            with self.subTest(sizes=sizes, found=found):
                results = self.collect(sizes, lambda number, case: found.get(number, []))
                self.assertEqual(len(results), 3)
                ok, text = results[0]
                self.assertEqual(ok, passes)
                self.assertTrue(text.startswith(("ok   " if passes else "FAIL ") + "two.scn:1: first"), text)
                for line in lines:
                    self.assertIn("\n  " + line, text)
                self.assertTrue(all(ok for ok, _ in results[1:]), results)

    def test_a_batch_case_the_device_log_missed_is_one_failure(self):
        # A log with the third case's markers gives it its output file; a
        # log without them gives it one problem and no file.
        os.remove(os.path.join(self.out, "K003.TXT"))
        begin, end = scenarios.batch_markers("K003")
        self.assertEqual(scenarios.cut_device_log(begin + b"hi\r\n" + end, self.numbered, self.out), {})
        self.assertEqual([ok for ok, _ in self.collect({"KEPT.TXT": 4})], [True, True, True])

        os.remove(os.path.join(self.out, "K003.TXT"))
        missed = scenarios.cut_device_log(b"hi\r\n", self.numbered, self.out)
        self.assertEqual(missed, {3: ["the device got no markers for K003"]})
        results = self.collect({"KEPT.TXT": 4}, lambda number, case: missed.get(number, []))
        self.assertEqual(len(results), 3)
        ok, text = results[2]
        self.assertFalse(ok)
        self.assertTrue(text.startswith("FAIL two.scn:12: third\n  the device got no markers for K003\n"
                                        "  no result of run 1: "), text)


if __name__ == "__main__":
    unittest.main()
