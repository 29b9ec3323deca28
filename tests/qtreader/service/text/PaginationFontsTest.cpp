#include "qtreader/src/service/text/PaginationFonts.h"

#include <string>
#include <vector>

#include <QString>
#include <gtest/gtest.h>

#include "engine/formats/pagination/PaginationThread.h"
#include "qtreader/common/src/ui/InterfaceFont.h"
#include "qtreader/src/service/text/TextWidthCache.h"
#include "tests/qtreader/service/text/ChapterCharacters.h"

namespace {

// The characters of the test chapters (CJK and Latin text), each with the one before it.
std::vector<std::string> chapterText()
{
    std::vector<std::string> characters;
    for (const Chapter& chapter : testChapters()) {
        const std::vector<std::string> some = chapterCharacters(chapter);
        characters.insert(characters.end(), some.begin(), some.end());
    }
    return characters;
}

// The widths of `characters` in the fonts a parse measures in (`family` and its Latin partner, plain and bold, at
// the prepared size and at a heading's), alone and after the character before.
std::vector<int> widthsIn(TextWidthCache& cache, const QString& family, const std::vector<std::string>& characters)
{
    std::vector<int> widths;
    for (const QString& face : {family, TextWidthCache::latinPartnerOf(family)}) {
        for (const int size : {20, 28}) {
            for (const bool bold : {false, true}) {
                TextWidthCache::Font* font = cache.font(size, face, bold);
                for (std::size_t i = 0; i < characters.size(); ++i) {
                    widths.push_back(TextWidthCache::textWidth(font, characters[i]));
                    if (i > 0) {
                        widths.push_back(TextWidthCache::textWidthAfter(font, characters[i - 1], characters[i]));
                    }
                }
            }
        }
    }
    return widths;
}

} // namespace

// The reading font loaded ahead on the pagination threads changes no width there: what a parse measures on them
// afterwards is what a thread that loaded nothing ahead measures, at the size loaded and at another.
TEST(PaginationFontsTest, FontsLoadedAheadMeasureAsFontsLoadedAtFirstUse)
{
    const QString family = InterfaceFont::cjkFamily();
    const std::vector<std::string> characters = chapterText();
    ASSERT_GT(characters.size(), 100u);
    TextWidthCache here;
    const std::vector<int> expected = widthsIn(here, family, characters);

    PaginationFonts::prepare(family, 20);
    PaginationFonts::prepare(family, 0); // no size: nothing to load
    PaginationFonts::waitUntilPrepared();
    for (PaginationThread* thread : {&PaginationThread::forward(), &PaginationThread::backward()}) {
        TextWidthCache there;
        std::vector<int> measured;
        thread->post([&]() { measured = widthsIn(there, family, characters); });
        thread->waitForPosted();
        EXPECT_EQ(measured, expected);
    }
}
