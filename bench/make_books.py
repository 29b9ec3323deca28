#!/usr/bin/env python3
"""Writes the benchmark's larger books into a folder, made from the real text of tests/data/txt.

The shared test books are small; these stand in for the kinds of book the engine is timed on:

- novel-144.epub: a novel of 144 chapter files, 1.3 MB of text, one plain paragraph per source paragraph;
- textbook.epub: 94 chapters of nested sections with a style sheet of some 2,000 rules (classes, descendant
  selectors, several classes per element), MathML formulas, tables, lists and small PNG figures;
- manual.epub: a manual with heavily classed inline markup and a large index of links to anchors;
- guide.epub: an EPUB 3 guide of 300 small chapters;
- sanguo-long.txt: a Chinese TXT book of three short chapters and six chapters of about 300 KB each;
- one-paragraph.txt: the English TXT book as one line of 1.2 MB, one paragraph of more than a million
  characters (page turns inside a huge paragraph).

Every run writes the same bytes (fixed seed, fixed zip times). See README.md.
"""

import argparse
import os
import random
import re
import struct
import sys
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TESTDATA = os.path.join(HERE, "..", "tests", "data")
ZIP_TIME = (2020, 1, 1, 0, 0, 0)


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def english_paragraphs():
    with open(os.path.join(TESTDATA, "txt", "moby-dick.txt"), encoding="utf-8") as source:
        text = source.read()
    paragraphs = [" ".join(block.split()) for block in re.split(r"\n\s*\n", text)]
    return [p for p in paragraphs if p]


def png(width, height, seed):
    """A small valid RGB PNG."""
    rows = b"".join(b"\x00" + bytes(((x * 7 + y * 3 + seed) % 256) for x in range(width * 3)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


class Epub:
    def __init__(self, path, title, version="2.0"):
        self.zip = zipfile.ZipFile(path, "w")
        self.title = title
        self.version = version
        self.items = []  # (id, href, media type, in spine)
        self.nav = []  # (title, href)
        self.add("mimetype", "application/epub+zip", compress=False)
        self.add("META-INF/container.xml",
                 '<?xml version="1.0"?>\n<container version="1.0" '
                 'xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>'
                 '<rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>'
                 '</rootfiles></container>\n')

    def add(self, name, data, compress=True):
        info = zipfile.ZipInfo(name, ZIP_TIME)
        info.compress_type = zipfile.ZIP_DEFLATED if compress else zipfile.ZIP_STORED
        self.zip.writestr(info, data.encode("utf-8") if isinstance(data, str) else data)

    def item(self, item_id, href, media, data, spine=False, nav_title=None):
        self.add("OEBPS/" + href, data)
        self.items.append((item_id, href, media, spine))
        if nav_title is not None:
            self.nav.append((nav_title, href))

    def close(self):
        manifest = "".join('<item id="%s" href="%s" media-type="%s"/>' % (i, h, m) for i, h, m, _ in self.items)
        spine = "".join('<itemref idref="%s"/>' % i for i, _, _, s in self.items if s)
        points = "".join('<navPoint id="n%d" playOrder="%d"><navLabel><text>%s</text></navLabel>'
                         '<content src="%s"/></navPoint>' % (n, n + 1, escape(t), h)
                         for n, (t, h) in enumerate(self.nav))
        self.add("OEBPS/toc.ncx",
                 '<?xml version="1.0" encoding="UTF-8"?>\n<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" '
                 'version="2005-1"><head><meta name="dtb:uid" content="bench"/></head><docTitle><text>%s</text>'
                 '</docTitle><navMap>%s</navMap></ncx>\n' % (escape(self.title), points))
        self.add("OEBPS/content.opf",
                 '<?xml version="1.0" encoding="UTF-8"?>\n<package xmlns="http://www.idpf.org/2007/opf" '
                 'version="%s" unique-identifier="id"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">'
                 '<dc:identifier id="id">bench-%s</dc:identifier><dc:title>%s</dc:title>'
                 '<dc:creator>Lumivel bench</dc:creator><dc:language>en</dc:language></metadata>'
                 '<manifest><item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>%s</manifest>'
                 '<spine toc="ncx">%s</spine></package>\n'
                 % (self.version, re.sub(r"\W", "", self.title), escape(self.title), manifest, spine))
        self.zip.close()


def xhtml(title, body, css=("style.css",), head_style=""):
    links = "".join('<link rel="stylesheet" type="text/css" href="%s"/>' % c for c in css)
    style = "<style type=\"text/css\">%s</style>" % head_style if head_style else ""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE html>\n<html xmlns="http://www.w3.org/1999/xhtml" '
            'xmlns:epub="http://www.idpf.org/2007/ops"><head><title>%s</title>%s%s</head>\n<body>\n%s\n</body></html>\n'
            % (escape(title), links, style, body))


def novel(out, paragraphs):
    book = Epub(os.path.join(out, "novel-144.epub"), "A Novel in 144 Chapters")
    book.item("css", "style.css", "text/css",
              "body { margin: 0 }\np { text-indent: 1.5em; margin: 0; line-height: 1.4em }\n"
              "h1 { font-size: 1.6em; text-align: center; margin-top: 2em }\n.first { text-indent: 0 }\n")
    per = (len(paragraphs) + 143) // 144
    for chapter in range(144):
        part = paragraphs[chapter * per:(chapter + 1) * per] or ["..."]
        body = '<h1 id="c%d">Chapter %d</h1>\n' % (chapter, chapter + 1) + "\n".join(
            '<p%s>%s</p>' % (' class="first"' if i == 0 else "", escape(p)) for i, p in enumerate(part))
        book.item("c%d" % chapter, "ch%03d.xhtml" % chapter, "application/xhtml+xml",
                  xhtml("Chapter %d" % (chapter + 1), body), spine=True, nav_title="Chapter %d" % (chapter + 1))
    book.close()


def textbook_css(rng):
    rules = [
        "body { font-family: serif; margin: 0 }",
        "p { margin: 0.3em 0; text-indent: 1em; line-height: 1.3em }",
        "h1 { font-size: 1.8em; margin: 1em 0 0.5em }",
        "h2 { font-size: 1.4em; margin: 0.8em 0 0.4em }",
        "h3 { font-size: 1.2em }",
        "div.chapter p { text-indent: 1.2em }",
        "div.chapter section p { text-indent: 1.1em }",
        "section.sect1 h2 span.label { font-weight: bold }",
        "p.para { margin-bottom: 0.2em }",
        "p.para.first { text-indent: 0 }",
        ".emphasis { font-style: italic }",
        "span.term { font-weight: bold }",
        "table.data td { padding: 0.2em; border: 1px solid black }",
        "math mi { font-style: italic }",
        "math mn { font-style: normal }",
        "ul li { margin-left: 1em }",
        "ol.steps li { margin-left: 1.5em }",
        "div.figure img { width: 80% }",
        "div.note p { font-size: 0.9em; margin-left: 2em }",
        "* { padding: 0 }",
        "a { color: #00e }",
    ]
    tags = ["p", "span", "div", "em", "strong", "li", "td", "section", "h2", "h3", "a", "mi", "mo", "mrow"]
    properties = ["margin-left: %.1fem", "font-size: %.2fem", "color: #%06x", "text-indent: %.1fem",
                  "margin-top: %.1fem", "padding-left: %.1fem", "line-height: %.2fem"]
    for n in range(2000):
        prop = rng.choice(properties)
        value = prop % (rng.randint(0, 0xffffff) if "#" in prop else rng.uniform(0.5, 2.0))
        shape = n % 5
        if shape == 0:
            selector = ".c%d" % n
        elif shape == 1:
            selector = "%s.c%d" % (rng.choice(tags), n)
        elif shape == 2:
            selector = "div.c%d %s" % (n, rng.choice(tags))
        elif shape == 3:
            selector = "#x%d" % n
        else:
            selector = "%s %s.c%d" % (rng.choice(tags), rng.choice(tags), n)
        rules.append("%s { %s }" % (selector, value))
    return "\n".join(rules) + "\n"


FORMULAS = [
    "<mrow><mi>x</mi><mo>=</mo><mfrac><mrow><mo>-</mo><mi>b</mi><mo>&#xB1;</mo><msqrt><mrow><msup><mi>b</mi>"
    "<mn>2</mn></msup><mo>-</mo><mn>4</mn><mi>a</mi><mi>c</mi></mrow></msqrt></mrow><mrow><mn>2</mn><mi>a</mi>"
    "</mrow></mfrac></mrow>",
    "<mrow><msubsup><mo>&#x222B;</mo><mn>0</mn><mn>1</mn></msubsup><msup><mi>x</mi><mn>2</mn></msup><mi>d</mi>"
    "<mi>x</mi><mo>=</mo><mfrac><mn>1</mn><mn>3</mn></mfrac></mrow>",
    "<mrow><munderover><mo>&#x2211;</mo><mrow><mi>k</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi></munderover>"
    "<mi>k</mi><mo>=</mo><mfrac><mrow><mi>n</mi><mo>(</mo><mi>n</mi><mo>+</mo><mn>1</mn><mo>)</mo></mrow>"
    "<mn>2</mn></mfrac></mrow>",
]


def textbook(out, paragraphs, rng):
    book = Epub(os.path.join(out, "textbook.epub"), "A Textbook with Formulas", version="3.0")
    book.item("css", "styles/book.css", "text/css", textbook_css(rng))
    book.item("css2", "styles/extra.css", "text/css",
              "\n".join(".k%d span.c%d { margin-right: 0.%dem }" % (n, n * 3, n % 9 + 1) for n in range(400)) + "\n")
    for n in range(40):
        book.item("img%d" % n, "images/fig%02d.png" % n, "image/png", png(40 + n * 7, 30 + n * 5, n))
    cursor = 0

    def classes():
        return " ".join("c%d" % rng.randrange(2000) for _ in range(rng.randint(1, 4)))

    def inline(text):
        words = escape(text).split(" ")
        pieces = []
        for i, word in enumerate(words):
            r = rng.random()
            if r < 0.04:
                pieces.append('<em class="emphasis %s">%s</em>' % (classes(), word))
            elif r < 0.06:
                pieces.append('<span class="term %s" id="t%d">%s</span>' % (classes(), rng.randrange(10 ** 6), word))
            elif r < 0.065:
                pieces.append('<span class="inlinemath"><math xmlns="http://www.w3.org/1998/Math/MathML">%s</math>'
                              '</span>' % rng.choice(FORMULAS))
            else:
                pieces.append(word)
        return " ".join(pieces)

    for chapter in range(94):
        parts = ['<div class="chapter %s" id="ch%d"><h1 class="title">Chapter %d</h1>' % (classes(), chapter, chapter + 1)]
        for section in range(6):
            parts.append('<section class="sect1 k%d"><h2 class="title"><span class="label">%d.%d</span> Section</h2>'
                         % (rng.randrange(400), chapter + 1, section + 1))
            for block in range(9):
                text = paragraphs[cursor % len(paragraphs)]
                cursor += 1
                kind = rng.random()
                if kind < 0.70:
                    parts.append('<div class="para-block %s"><p class="para %s%s">%s</p></div>'
                                 % (classes(), "first " if block == 0 else "", classes(), inline(text)))
                elif kind < 0.78:
                    parts.append('<div class="equation %s"><math xmlns="http://www.w3.org/1998/Math/MathML" '
                                 'display="block">%s</math></div>' % (classes(), rng.choice(FORMULAS)))
                elif kind < 0.86:
                    rows = "".join("<tr>%s</tr>" % "".join('<td class="%s">%d</td>' % (classes(), rng.randrange(999))
                                                             for _ in range(5)) for _ in range(6))
                    parts.append('<table class="data %s"><tbody>%s</tbody></table>' % (classes(), rows))
                elif kind < 0.93:
                    items = "".join('<li class="%s"><p>%s</p></li>' % (classes(), inline(w))
                                    for w in text.split(". ")[:5])
                    parts.append('<ol class="steps %s">%s</ol>' % (classes(), items))
                else:
                    parts.append('<div class="figure %s"><img src="../images/fig%02d.png" alt="figure"/>'
                                 '<p class="caption">Figure %d.%d</p></div>'
                                 % (classes(), rng.randrange(40), chapter + 1, block))
            parts.append('<div class="note %s"><p>%s</p></div></section>' % (classes(), inline(paragraphs[cursor % len(paragraphs)])))
            cursor += 1
        parts.append("</div>")
        # Every tenth chapter carries a style element of its own that overrides some of the linked rules.
        chapter_style = ("p.para { text-indent: 2em } .c%d { margin-left: 3em } div.para-block em { font-size: 1.1em }"
                         % rng.randrange(2000)) if chapter % 10 == 0 else ""
        book.item("ch%d" % chapter, "text/ch%02d.xhtml" % chapter, "application/xhtml+xml",
                  xhtml("Chapter %d" % (chapter + 1), "\n".join(parts), css=("../styles/book.css", "../styles/extra.css"),
                        head_style=chapter_style),
                  spine=True, nav_title="Chapter %d" % (chapter + 1))
    book.close()


def manual(out, paragraphs, rng):
    book = Epub(os.path.join(out, "manual.epub"), "An Indexing Manual")
    css = ["p { margin: 0.2em 0 }", "p.ix1 { margin-left: 1em; text-indent: -1em }",
           "p.ix2 { margin-left: 2em; text-indent: -1em }", "span.kw { font-family: monospace }",
           "div.sect p.body span.kw { color: #800 }", "a.ixref { color: #00f }"]
    css += ["span.s%d { margin-left: %dpx }" % (n, n % 7) for n in range(600)]
    css += ["div.sect p.s%d { font-size: 0.%dem }" % (n, n % 9 + 1) for n in range(600)]
    book.item("css", "style.css", "text/css", "\n".join(css) + "\n")
    anchors = []
    cursor = 0
    for chapter in range(30):
        parts = ['<div class="sect"><h1 id="c%d">Part %d</h1>' % (chapter, chapter + 1)]
        for n in range(40):
            text = escape(paragraphs[cursor % len(paragraphs)])
            cursor += 1
            words = text.split(" ")
            marked = " ".join('<span class="kw s%d">%s</span>' % (rng.randrange(600), w) if rng.random() < 0.15 else w
                              for w in words)
            anchor = "a%d_%d" % (chapter, n)
            anchors.append(("ch%02d.xhtml" % chapter, anchor, words[0]))
            parts.append('<p class="body s%d" id="%s">%s</p>' % (rng.randrange(600), anchor, marked))
        parts.append("</div>")
        book.item("ch%d" % chapter, "ch%02d.xhtml" % chapter, "application/xhtml+xml",
                  xhtml("Part %d" % (chapter + 1), "\n".join(parts)), spine=True, nav_title="Part %d" % (chapter + 1))
    entries = []
    for n in range(6000):
        href, anchor, word = anchors[rng.randrange(len(anchors))]
        level = 1 + n % 2
        entries.append('<p class="ix%d"><span class="term">%s %d</span>, <a class="ixref" href="%s#%s">%d</a></p>'
                       % (level, word, n, href, anchor, n))
    book.item("index", "index.xhtml", "application/xhtml+xml", xhtml("Index", "\n".join(entries)), spine=True,
              nav_title="Index")
    book.close()


def guide(out, paragraphs):
    book = Epub(os.path.join(out, "guide.epub"), "A Guide of Many Small Chapters", version="3.0")
    book.item("css", "style.css", "text/css", "nav ol { list-style: none }\nh1 { font-size: 1.3em }\n"
              "aside.tip p { margin-left: 1em; font-size: 0.9em }\n")
    cursor = 0
    for chapter in range(300):
        body = '<section id="s%d" epub:type="chapter"><h1>Topic %d</h1>' % (chapter, chapter + 1)
        for _ in range(3):
            body += "<p>%s</p>" % escape(paragraphs[cursor % len(paragraphs)][:500])
            cursor += 1
        body += '<aside class="tip"><p>See also <a href="topic%03d.xhtml#s%d">topic %d</a>.</p></aside></section>' % (
            (chapter + 1) % 300, (chapter + 1) % 300, (chapter + 2) % 300)
        book.item("t%d" % chapter, "topic%03d.xhtml" % chapter, "application/xhtml+xml",
                  xhtml("Topic %d" % (chapter + 1), body), spine=True, nav_title="Topic %d" % (chapter + 1))
    book.close()


def txt_book(out):
    with open(os.path.join(TESTDATA, "txt", "sanguo-full-utf8.txt"), encoding="utf-8") as source:
        lines = source.read().split("\n")
    kept = []
    chapter = 0
    for line in lines:
        if line.startswith("第") and "章" in line[:6]:
            chapter += 1
            # The first three chapters stay short; the other 117 are joined into six long ones.
            if chapter > 3 and (chapter - 4) % 20 != 0:
                continue
        kept.append(line)
    with open(os.path.join(out, "sanguo-long.txt"), "w", encoding="utf-8", newline="") as target:
        target.write("\n".join(kept))


def one_paragraph_book(out):
    with open(os.path.join(TESTDATA, "txt", "moby-dick.txt"), encoding="utf-8") as source:
        text = " ".join(source.read().split())
    with open(os.path.join(out, "one-paragraph.txt"), "w", encoding="utf-8", newline="") as target:
        target.write(text + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", help="folder to write the books into (created when missing)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    paragraphs = english_paragraphs()
    novel(args.out, paragraphs)
    textbook(args.out, paragraphs, random.Random(19))
    manual(args.out, paragraphs, random.Random(7))
    guide(args.out, paragraphs)
    txt_book(args.out)
    one_paragraph_book(args.out)
    for name in sorted(os.listdir(args.out)):
        print(os.path.join(args.out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
