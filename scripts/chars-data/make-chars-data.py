#!/usr/bin/env python3
"""Writes the character table that the reader uses to show a book in traditional characters.

The output is one JSON object, one member per character (a single code point up to U+FFFF, as raw UTF-8):

    "发":["fā,fà","","發,髮",1,0]

The five elements are: the tone-marked pinyin readings joined by ","; the simplified form of a traditional
character; its traditional forms joined by ","; 1 when the character belongs to the common simplified set;
1 when it belongs to the common traditional set.

Sources (see NOTICE.md beside this script):
- OpenCC's STCharacters and TSCharacters tables, turned into text with `opencc_dict -f ocd2 -t text`: the
  traditional forms are the STCharacters candidates in their order, the simplified form is the first
  TSCharacters candidate.
- Unihan: readings from kXHC1983, else kHanyuPinyin, else kMandarin (distinct, in order); the common simplified
  set is the characters with a kTGH value, the common traditional set those with a kBigFive value.

A character is a member when it has a mapping in either table or a reading. The members are sorted by code
point and written one per line, so that every run over the same sources gives the same bytes.
"""

import argparse
import bz2
import glob
import json
import os
import subprocess
import sys
import tempfile
import unicodedata

READING_FIELDS = ("kXHC1983", "kHanyuPinyin", "kMandarin")
FLAG_FIELDS = ("kTGH", "kBigFive")
WANTED_FIELDS = frozenset(READING_FIELDS + FLAG_FIELDS)
LAST_CODE_POINT = 0xFFFF


def fail(message):
    print("make-chars-data: " + message, file=sys.stderr)
    sys.exit(1)


def read_opencc_table(opencc_dict, ocd2_path, work_dir):
    """Returns {character: [candidates in order]} of one OpenCC character table."""
    if not os.path.isfile(ocd2_path):
        fail("missing OpenCC table " + ocd2_path)
    text_path = os.path.join(work_dir, os.path.basename(ocd2_path) + ".txt")
    result = subprocess.run([opencc_dict, "-f", "ocd2", "-t", "text", "-i", ocd2_path, "-o", text_path],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    if result.returncode != 0:
        fail("opencc_dict failed on %s: %s" % (ocd2_path, result.stdout.decode("utf-8", "replace")))
    table = {}
    with open(text_path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            key, sep, values = line.partition("\t")
            candidates = values.split()
            if not sep or not candidates:
                fail("%s line %d is not 'key<TAB>candidates'" % (ocd2_path, number))
            if len(key) != 1:
                continue  # the character tables hold single characters; anything else is not ours
            table[key] = candidates
    return table


def distinct(items):
    seen = set()
    ordered = []
    for item in items:
        if item not in seen:
            seen.add(item)
            ordered.append(item)
    return ordered


def readings_of(field, value):
    """Tone-marked readings of one Unihan reading field, in the order the field lists them."""
    readings = []
    for entry in value.split():
        if field != "kMandarin":
            # "0292.010:fā" or "10019.020:tiàn,tiǎn": the readings follow the last colon.
            entry = entry.rpartition(":")[2]
        readings.extend(part for part in entry.split(",") if part)
    return [unicodedata.normalize("NFC", reading) for reading in readings]


def read_unihan(unihan_dir):
    """Returns {character: {field: value}} for the fields this table uses, from every Unihan file."""
    paths = sorted(glob.glob(os.path.join(unihan_dir, "Unihan_*.txt.bz2")))
    if not paths:
        fail("no Unihan_*.txt.bz2 files in " + unihan_dir)
    fields = {}
    for path in paths:
        with bz2.open(path, "rt", encoding="utf-8") as lines:
            for line in lines:
                if not line.startswith("U+"):
                    continue
                parts = line.rstrip("\n").split("\t", 2)
                if len(parts) != 3 or parts[1] not in WANTED_FIELDS:
                    continue
                code_point = int(parts[0][2:], 16)
                if code_point > LAST_CODE_POINT:
                    continue
                fields.setdefault(chr(code_point), {})[parts[1]] = parts[2]
    return fields


def build_members(to_traditional, to_simplified, unihan):
    members = {}
    characters = set(to_traditional) | set(to_simplified)
    characters |= {c for c, values in unihan.items() if any(f in values for f in READING_FIELDS)}
    for character in characters:
        if ord(character) > LAST_CODE_POINT:
            continue
        values = unihan.get(character, {})
        readings = []
        for field in READING_FIELDS:
            if field in values:
                readings = distinct(readings_of(field, values[field]))
                if readings:
                    break
        simplified = to_simplified.get(character, [""])[0]
        traditional = ",".join(to_traditional.get(character, []))
        if not readings and not simplified and not traditional:
            continue
        members[character] = [",".join(readings), simplified, traditional,
                              1 if "kTGH" in values else 0, 1 if "kBigFive" in values else 0]
    return members


def write_members(members, output):
    lines = []
    for character in sorted(members):
        name = json.dumps(character, ensure_ascii=False)
        value = json.dumps(members[character], ensure_ascii=False, separators=(",", ":"))
        lines.append(name + ":" + value)
    text = "{\n" + ",\n".join(lines) + "\n}\n"
    # Written under a temporary name and renamed, so an interrupted build never leaves half a table behind.
    directory = os.path.dirname(os.path.abspath(output))
    os.makedirs(directory, exist_ok=True)
    handle, temporary = tempfile.mkstemp(prefix=".charsData.", dir=directory)
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(text.encode("utf-8"))
        os.chmod(temporary, 0o644)  # mkstemp makes the file private; the table is an ordinary build output
        os.replace(temporary, output)
    except BaseException:
        os.unlink(temporary)
        raise


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--opencc-dict", default="opencc_dict", help="the opencc_dict program")
    parser.add_argument("--opencc-dir", default="/usr/share/opencc", help="folder of STCharacters.ocd2")
    parser.add_argument("--unihan-dir", default="/usr/share/unicode", help="folder of Unihan_*.txt.bz2")
    parser.add_argument("--output", required=True, help="the JSON file to write")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work_dir:
        to_traditional = read_opencc_table(args.opencc_dict, os.path.join(args.opencc_dir, "STCharacters.ocd2"),
                                           work_dir)
        to_simplified = read_opencc_table(args.opencc_dict, os.path.join(args.opencc_dir, "TSCharacters.ocd2"),
                                          work_dir)
    members = build_members(to_traditional, to_simplified, read_unihan(args.unihan_dir))
    write_members(members, args.output)


if __name__ == "__main__":
    main()
