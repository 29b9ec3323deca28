#!/usr/bin/env python3
"""Runs books through engine_bench, engine_floor and `mutool draw -F txt`, and prints the ratios in one table, or one
JSON object per book with --json, followed by a summary line of the worst ratios.

Each book runs in processes of its own, so that every peak RSS belongs to one book. Times are milliseconds on
this machine; only the ratios mean anything elsewhere. TXT books have no MuPDF run (mutool cannot lay them out).
See README.md.
"""

import argparse
import json
import math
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


def is_txt(book):
    return book.lower().endswith(".txt")


# The columns, in table order: (JSON key, table heading).
COLUMNS = [
    ("book", "book"),
    ("pages", "pages"),
    ("mupdf_pages", "mupdf pages"),
    ("first_page_ms", "1st page ms"),
    ("floor_first_document_ms", "floor ch1 ms"),
    ("first_per_first_document", "1st/ch1"),
    ("floor_to_first_ms", "floor to 1st ms"),
    ("first_per_floor_to_first", "1st/floor to 1st"),
    ("full_ms", "full ms"),
    ("floor_ms", "floor ms"),
    ("full_per_floor", "full/floor"),
    ("mutool_ms", "mutool ms"),
    ("mutool_per_full", "mutool/full"),
    ("mid_first_page_ms", "mid 1st ms"),
    ("mid_per_first", "mid/1st"),
    ("cached_ms", "cached ms"),
    ("cached_speedup", "full/cached"),
    ("cancel_ms", "cancel ms"),
    ("rss_mb", "RSS MB"),
    ("qt_base_mb", "Qt base MB"),
    ("added_rss_mb", "added MB"),
    ("mutool_rss_mb", "mutool RSS MB"),
]


def measure(book, bench, floor, layout, env, page_width, height, font_size):
    """One row: the columns of COLUMNS for `book`, and whether it paginated."""
    code, engine = run_json([bench] + layout + [book], env)
    _, floors = run_json([floor, book], env)
    e = engine[0] if engine else {}
    f = floors[0] if floors else {}
    if is_txt(book):
        mutool_ms, mutool_rss, mupdf_pages, mutool_code = None, None, None, None
    else:
        mutool_ms, mutool_rss, mupdf_pages, mutool_code = run_mutool(book, page_width, height, font_size)
        if mutool_code != 0:
            mutool_ms = None
    documents = f.get("document_ms", [])
    blocks = e.get("first_page_blocks", 0)
    floor_to_first = sum(documents[:blocks]) if documents else None
    # A book paginated before the cancel came has no cancel latency.
    cancel_ms = e.get("cancel_latency_ms") if e.get("cancel_result") == 1000 else None
    rss_mb = (e.get("peak_rss_kb") or 0) / 1024.0
    base_mb = (e.get("baseline_rss_kb") or 0) / 1024.0
    row = {
        "book": os.path.basename(book),
        "pages": e.get("pages"),
        "mupdf_pages": mupdf_pages,
        "first_page_ms": e.get("first_page_ms"),
        "floor_first_document_ms": f.get("first_document_ms"),
        "first_per_first_document": ratio(e.get("first_page_ms"), f.get("first_document_ms")),
        "floor_to_first_ms": floor_to_first,
        "first_per_floor_to_first": ratio(e.get("first_page_ms"), floor_to_first),
        "full_ms": e.get("full_parse_ms"),
        "floor_ms": f.get("all_documents_ms"),
        "full_per_floor": ratio(e.get("full_parse_ms"), f.get("all_documents_ms")),
        "mutool_ms": mutool_ms,
        "mutool_per_full": ratio(mutool_ms, e.get("full_parse_ms")),
        "mid_first_page_ms": e.get("mid_first_page_ms"),
        "mid_per_first": ratio(e.get("mid_first_page_ms"), e.get("first_page_ms")),
        "cached_ms": e.get("reparse_cached_ms"),
        "cached_speedup": ratio(e.get("full_parse_ms"), e.get("reparse_cached_ms")),
        "cancel_ms": cancel_ms,
        "rss_mb": rss_mb,
        "qt_base_mb": base_mb,
        "added_rss_mb": rss_mb - base_mb if e else None,
        "mutool_rss_mb": mutool_rss / 1024.0 if mutool_rss is not None else None,
        "encoding": f.get("encoding"),
        "converted_to_utf8": f.get("converted_to_utf8"),
        "conversion_ms": f.get("conversion_ms"),
    }
    return row, code == 0 and e.get("result") == 0


# Columns that are times or sizes of one run: with --runs, the best (least) value of all runs is kept.
BEST_OF_RUNS = ("first_page_ms", "full_ms", "mutool_ms", "mid_first_page_ms", "cached_ms", "cancel_ms", "rss_mb",
                "mutool_rss_mb")


def best_of(rows):
    """One row from several runs of a book: the least value of each time and size, the ratios made again."""
    row = dict(rows[0])
    for key in BEST_OF_RUNS:
        values = [r[key] for r in rows if isinstance(r.get(key), (int, float)) and r[key] >= 0]
        row[key] = min(values) if values else row[key]
    row["first_per_first_document"] = ratio(row["first_page_ms"], row["floor_first_document_ms"])
    row["first_per_floor_to_first"] = ratio(row["first_page_ms"], row["floor_to_first_ms"])
    row["full_per_floor"] = ratio(row["full_ms"], row["floor_ms"])
    row["mutool_per_full"] = ratio(row["mutool_ms"], row["full_ms"])
    row["mid_per_first"] = ratio(row["mid_first_page_ms"], row["first_page_ms"])
    row["cached_speedup"] = ratio(row["full_ms"], row["cached_ms"])
    row["added_rss_mb"] = row["rss_mb"] - row["qt_base_mb"] if row["added_rss_mb"] is not None else None
    return row


def worst(rows, key, highest):
    """The worst value of a column over the rows that have one, with its book: (value, book) or (None, None)."""
    values = [(row[key], row["book"]) for row in rows
              if isinstance(row.get(key), (int, float)) and not math.isnan(row[key])]
    if not values:
        return None, None
    return max(values) if highest else min(values)


def summary(rows):
    """The worst ratio of each target over the run."""
    result = {}
    for name, key, highest in (("worst_full_per_floor", "full_per_floor", True),
                               ("worst_mutool_per_full", "mutool_per_full", False),
                               ("worst_cached_speedup", "cached_speedup", False),
                               ("worst_mid_per_first", "mid_per_first", True),
                               ("worst_cancel_ms", "cancel_ms", True),
                               ("worst_added_rss_mb", "added_rss_mb", True)):
        value, book = worst(rows, key, highest)
        result[name] = value
        result[name + "_book"] = book
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("books", nargs="+", help="EPUB and TXT files")
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build-rel"),
                        help="build folder holding bench/engine_bench and bench/engine_floor")
    parser.add_argument("--width", type=int, default=600)
    parser.add_argument("--height", type=int, default=800)
    parser.add_argument("--font-size", type=int, default=20)
    parser.add_argument("--two-page", action="store_true")
    parser.add_argument("--runs", type=int, default=1,
                        help="run every book this many times and keep the best time of each step (a busy machine)")
    parser.add_argument("--json", action="store_true",
                        help="one JSON object per book (every column) and a JSON summary instead of the table")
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

    rows = []
    failed = False
    for book in args.books:
        runs = []
        for _ in range(max(1, args.runs)):
            row, paginated = measure(book, bench, floor, layout, env, page_width, args.height, args.font_size)
            failed = failed or not paginated
            runs.append(row)
        row = best_of(runs)
        rows.append(row)
        if args.json:
            print(json.dumps({key: (None if isinstance(value, float) and math.isnan(value) else value)
                              for key, value in row.items()}), flush=True)

    totals = summary(rows)
    if args.json:
        print(json.dumps({"summary": totals}))
        return 1 if failed else 0

    def cell(value):
        if isinstance(value, float):
            return "%.2f" % value
        return str(value if value is not None else "-")

    table = [tuple(heading for _, heading in COLUMNS)] + [tuple(cell(row[key]) for key, _ in COLUMNS) for row in rows]
    widths = [max(len(line[i]) for line in table) for i in range(len(COLUMNS))]
    for line in table:
        print("  ".join(line[i].rjust(widths[i]) if i else line[i].ljust(widths[i]) for i in range(len(line))))

    def part(label, name):
        value = totals[name]
        if value is None:
            return "%s -" % label
        return "%s %.2f (%s)" % (label, value, totals[name + "_book"])

    for row in rows:
        if row.get("converted_to_utf8"):
            print("%s: %s, read as its UTF-8 copy, as the shelf stores it (conversion %.2f ms when it is added, "
                  "in neither full nor floor)" % (row["book"], row["encoding"], row["conversion_ms"] or 0.0))
    print("summary: " + "; ".join([part("worst full/floor", "worst_full_per_floor"),
                                   part("worst mutool/full", "worst_mutool_per_full"),
                                   part("worst cached speed-up", "worst_cached_speedup"),
                                   part("worst mid/1st", "worst_mid_per_first"),
                                   part("worst cancel ms", "worst_cancel_ms"),
                                   part("worst added RSS MB", "worst_added_rss_mb")]))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
