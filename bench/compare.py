#!/usr/bin/env python3
"""Runs books through engine_bench, engine_floor and `mutool draw -F txt`, and prints the ratios in one table.

Each book runs in processes of its own, so that every peak RSS belongs to one book. Times are milliseconds on
this machine; only the ratios mean anything elsewhere. See README.md.
"""

import argparse
import json
import os
import subprocess
import sys
import time


def run_json(command, env=None):
    """Runs a program that prints one JSON object per line; returns the objects."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, check=False)
    objects = []
    for line in done.stdout.decode("utf-8", "replace").splitlines():
        line = line.strip()
        if line.startswith("{"):
            objects.append(json.loads(line))
    return done.returncode, objects


def run_mutool(book, width, height, font_size):
    """Wall milliseconds, peak RSS (KiB), page count and exit code of laying out and extracting the text of
    every page."""
    start = time.monotonic()
    process = subprocess.Popen(["mutool", "draw", "-s", "t", "-F", "txt", "-o", "/dev/null", "-W", str(width),
                                "-H", str(height), "-S", str(font_size), book],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    report = process.stderr.read().decode("utf-8", "replace")
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = (time.monotonic() - start) * 1000.0
    pages = None
    for line in report.splitlines():
        # "total 485ms (0ms layout) / 987 pages for an average of 0ms"
        if line.startswith("total ") and " / " in line:
            try:
                pages = int(line.split(" / ")[1].split()[0])
            except (IndexError, ValueError):
                pass
    return elapsed, usage.ru_maxrss, pages, os.waitstatus_to_exitcode(status)


def ratio(a, b):
    if a is None or b is None or a < 0 or b <= 0:
        return float("nan")
    return a / b


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("books", nargs="+", help="EPUB files")
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build-rel"),
                        help="build folder holding bench/engine_bench and bench/engine_floor")
    parser.add_argument("--width", type=int, default=600)
    parser.add_argument("--height", type=int, default=800)
    parser.add_argument("--font-size", type=int, default=20)
    parser.add_argument("--two-page", action="store_true")
    parser.add_argument("--json", action="store_true", help="also print the raw objects")
    args = parser.parse_args()

    bench = os.path.join(args.build, "bench", "engine_bench")
    floor = os.path.join(args.build, "bench", "engine_floor")
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    layout = ["--width", str(args.width), "--height", str(args.height), "--font-size", str(args.font_size)]
    if args.two_page:
        layout.append("--two-page")
    # mutool lays out one page of the same size (half the window in two-page mode).
    page_width = args.width // 2 if args.two_page else args.width

    header = ("book", "pages", "mupdf pages", "1st page ms", "floor ch1 ms", "1st/ch1", "1st/floor to 1st",
              "full ms", "floor ms", "full/floor", "mutool ms", "mutool/full", "mid 1st ms", "cached ms",
              "cancel ms", "RSS MB", "Qt base MB", "mutool RSS MB")
    rows = []
    failed = False
    for book in args.books:
        code, engine = run_json([bench] + layout + [book], env)
        _, floors = run_json([floor, book], env)
        mutool_ms, mutool_rss, mupdf_pages, mutool_code = run_mutool(book, page_width, args.height,
                                                                   args.font_size)
        e = engine[0] if engine else {}
        f = floors[0] if floors else {}
        if args.json:
            print(json.dumps(e), file=sys.stderr)
            print(json.dumps(f), file=sys.stderr)
        if code != 0 or e.get("result") != 0:
            failed = True
        documents = f.get("document_ms", [])
        blocks = e.get("first_page_blocks", 0)
        floor_to_first = sum(documents[:blocks]) if documents else None
        rows.append((
            os.path.basename(book),
            e.get("pages"),
            mupdf_pages,
            e.get("first_page_ms"),
            f.get("first_document_ms"),
            ratio(e.get("first_page_ms"), f.get("first_document_ms")),
            ratio(e.get("first_page_ms"), floor_to_first),
            e.get("full_parse_ms"),
            f.get("all_documents_ms"),
            ratio(e.get("full_parse_ms"), f.get("all_documents_ms")),
            mutool_ms if mutool_code == 0 else float("nan"),
            ratio(mutool_ms, e.get("full_parse_ms")) if mutool_code == 0 else float("nan"),
            e.get("mid_first_page_ms"),
            e.get("reparse_cached_ms"),
            e.get("cancel_latency_ms"),
            (e.get("peak_rss_kb") or 0) / 1024.0,
            (e.get("baseline_rss_kb") or 0) / 1024.0,
            mutool_rss / 1024.0,
        ))

    def cell(value):
        if isinstance(value, float):
            return "%.2f" % value
        return str(value if value is not None else "-")

    table = [header] + [tuple(cell(v) for v in row) for row in rows]
    widths = [max(len(row[i]) for row in table) for i in range(len(header))]
    for row in table:
        print("  ".join(row[i].rjust(widths[i]) if i else row[i].ljust(widths[i]) for i in range(len(row))))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
