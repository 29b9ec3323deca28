#ifndef READCORE_TESTS_QTREADER_SERVICE_TEXT_CHAPTERCHARACTERS_H
#define READCORE_TESTS_QTREADER_SERVICE_TEXT_CHAPTERCHARACTERS_H

#include <ostream>
#include <string>
#include <vector>

// Text of real books for the width tests: the distinct characters of one chapter of a shared test book.

// One chapter: the text of `book` (relative to the test-book folder, UTF-8) from the first `from` up to the
// first `to` after it.
struct Chapter
{
    const char* name;
    const char* book;
    const char* from;
    const char* to;
};

// Names the chapter in test output.
void PrintTo(const Chapter& chapter, std::ostream* out);

// The first chapter of moby-dick.txt and of sanguo-utf8.txt.
const std::vector<Chapter>& testChapters();

// Every character (UTF-8, one code point each) of the chapter once, in the order of first appearance. Fails the
// current test and returns nothing when the chapter cannot be found.
std::vector<std::string> chapterCharacters(const Chapter& chapter);

#endif // READCORE_TESTS_QTREADER_SERVICE_TEXT_CHAPTERCHARACTERS_H
