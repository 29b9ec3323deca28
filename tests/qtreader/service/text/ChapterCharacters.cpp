/*
 * Loads one chapter of a test book and splits it into its distinct UTF-8 characters, in order of
 * first appearance, for tests that measure real text; testChapters supplies the fixed cases and
 * PrintTo names a case in gtest output.
 */
#include "tests/qtreader/service/text/ChapterCharacters.h"

#include <set>

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

const std::vector<Chapter>& testChapters()
{
    static const std::vector<Chapter> chapters = {
        {"moby-dick", "txt/moby-dick.txt", "Chapter 1. Loomings.", "Chapter 2. The Carpet-Bag."},
        {"sanguo", "txt/sanguo-utf8.txt", "第1章", "第2章"},
    };
    return chapters;
}

void PrintTo(const Chapter& chapter, std::ostream* out)
{
    *out << chapter.name;
}

std::vector<std::string> chapterCharacters(const Chapter& chapter)
{
    const std::string text = readWholeFile(testDataPath(chapter.book));
    const std::size_t start = text.find(chapter.from);
    // When `from` is missing, npos is carried into `end`, so the one check below covers both a
    // missing start and a missing end.
    const std::size_t end = start == std::string::npos ? start : text.find(chapter.to, start);
    if (end == std::string::npos) {
        ADD_FAILURE() << "no chapter " << chapter.from << " in " << chapter.book;
        return {};
    }
    std::vector<std::string> characters;
    std::set<std::string> seen;
    std::size_t at = start;
    while (at < end) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, otherwise four. The heading at `start` is part of the scanned text.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::string character = text.substr(at, length);
        at += length;
        // Line breaks are dropped, and set::insert reports repeats, so each character is kept at
        // its first occurrence.
        if (character != "\r" && character != "\n" && seen.insert(character).second) {
            characters.push_back(std::move(character));
        }
    }
    return characters;
}
