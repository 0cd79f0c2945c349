#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks of what bench/peers counts in a stored copy: python3 bench/peers_test.py"""

import importlib.machinery
import importlib.util
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep bench/ free of caches of the script
_loader = importlib.machinery.SourceFileLoader("peers", os.path.join(os.path.dirname(__file__), "peers"))
_spec = importlib.util.spec_from_loader("peers", _loader)
peers = importlib.util.module_from_spec(_spec)
_loader.exec_module(peers)

MARKER = b"<title>Start</title>"


class LocalReferenceTest(unittest.TestCase):
    def test_table(self):
        cases = [
            ("a.htm", "a.htm"),
            ("  sub/b.htm  ", "sub/b.htm"),
            ("b.htm?x=1#top", "b.htm"),
            ("sub\\b.htm", "sub/b.htm"),
            ("/abs.htm", "/abs.htm"),
            ("http://127.0.0.1:8080/a.htm", None),
            ("HTTP://host/", None),
            ("mailto:desk@site.example", None),
            ("javascript:void(0)", None),
            ("#top", None),
            ("//host/a.htm", None),
            ("", None),
            ("?q=1", None),
        ]
        for value, expected in cases:
            with self.subTest(value=value):
                self.assertEqual(peers.local_reference(value), expected)


class AnalyseCopyTest(unittest.TestCase):
    def write(self, path, text):
        full = os.path.join(self.out, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as out:
            out.write(text)

    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.out = self.temp.name
        # A tool's own page beside the copy: neither counted nor checked.
        self.write("project.htm", b"<a href='nowhere.htm'>x</a>")
        self.write("site/index.htm", MARKER + b"""
            <base href="elsewhere/">
            <a href="a.htm">ok</a>
            <a href="sub/b%20c.htm?x=1#f">ok: decoded, query and fragment dropped</a>
            <a href="sub\\b%20c.htm">ok: backslash read as slash</a>
            <img src="img.png">
            <a href="sub/">broken: a directory, not a page</a>
            <a href="/etc/passwd">broken: the file system's root</a>
            <a href="../../../../../etc/passwd">broken: outside the copy</a>
            <img src="missing.gif">
            <a href="a.htm%3Fq.htm">broken: an encoded ? is part of the name</a>
            <a href="http://127.0.0.1/x">web</a> <a href="mailto:a@b.example">mail</a> <a href="#top">top</a>
        """)
        self.write("site/a.htm", b"<p>no links</p>")
        self.write("site/sub/b c.htm", b"<a href='../a.htm'>up</a><a href='../index.htm#x'>start</a>")
        self.write("site/img.png", b"\x89PNG")

    def tearDown(self):
        self.temp.cleanup()

    def test_counts_pages_images_and_broken_links_of_the_copy_only(self):
        run = peers.Run(None)
        peers.analyse_copy(self.out, run, MARKER, 10)
        self.assertEqual((run.pages, run.images), (3, 1))
        self.assertEqual(run.links, 11)
        self.assertEqual(run.broken, 5, run.broken_samples)

    def test_a_copy_without_the_start_page_counts_nothing(self):
        run = peers.Run(None)
        peers.analyse_copy(self.out, run, b"<title>Other</title>", 0)
        self.assertEqual((run.pages, run.images, run.links, run.broken), (0, 0, 0, 0))


class TimeStatsTest(unittest.TestCase):
    def test_reads_the_figures_also_after_a_signal_notice(self):
        with tempfile.NamedTemporaryFile("w", delete=False) as stats:
            stats.write("Command terminated by signal 9\n1.50 0.75 0.25 20480\n")
        try:
            self.assertEqual(peers.read_time_stats(stats.name), (1.5, 1.0, 20480))
        finally:
            os.unlink(stats.name)

    def test_missing_file_gives_none(self):
        self.assertIsNone(peers.read_time_stats("/nonexistent/stats"))


class FloorTest(unittest.TestCase):
    def test_lists_every_file_of_the_site_once_with_its_place_in_the_copy(self):
        with tempfile.TemporaryDirectory() as temp:
            docroot = os.path.join(temp, "www")
            for path in ("index.htm", "s1/p 2.htm", "img/a.gif"):
                os.makedirs(os.path.dirname(os.path.join(docroot, path)), exist_ok=True)
                open(os.path.join(docroot, path), "wb").close()
            paths = peers.site_paths(docroot)
            self.assertEqual(paths, ["/img/a.gif", "/index.htm", "/s1/p 2.htm"])
            out = os.path.join(temp, "out")
            for discard, target in ((False, out + "/s1/p 2.htm"), (True, os.devnull)):
                with self.subTest(discard=discard):
                    arguments = peers.floor_arguments("http://127.0.0.1:8080/index.htm", out, paths, 7, discard)
                    self.assertEqual(arguments[:3], ["--parallel", "--parallel-max", "7"])
                    with open(arguments[-1]) as config:
                        lines = config.read().splitlines()
                    self.assertEqual(len(lines), 6)
                    self.assertEqual(lines[4:], ['url = "http://127.0.0.1:8080/s1/p%202.htm"',
                                                 'output = "%s"' % target])


class TargetTest(unittest.TestCase):
    ROWS = {
        "qvl": {"wall": 1.0, "cpu": 1.5, "mem": 12.0},
        "wget2": {"wall": 2.5, "cpu": 2.0, "mem": 30.0},
        "wget": {"wall": 4.0, "cpu": 3.0, "mem": 10.0},
        "floor": {"wall": 0.4, "cpu": 0.3, "mem": 8.0},
    }

    def test_quiet_and_loaded_targets_name_each_ratio_and_what_was_missed(self):
        lines = peers.target_lines(self.ROWS, beside_load=False)
        self.assertEqual([line.split()[1] for line in lines], ["qvl/wget2", "qvl/floor", "qvl/wget2", "qvl/wget"])
        self.assertEqual(["MISSED" in line for line in lines], [False, True, True, True])
        loaded = peers.target_lines(self.ROWS, beside_load=True)
        self.assertEqual(len(loaded), 1)
        self.assertIn("= 0.40  (target <= 0.80)", loaded[0])

    def test_peers_left_out_are_skipped(self):
        rows = {"qvl": self.ROWS["qvl"], "floor": self.ROWS["floor"]}
        self.assertEqual([line.split()[1] for line in peers.target_lines(rows, False)], ["qvl/floor"])


if __name__ == "__main__":
    unittest.main()
