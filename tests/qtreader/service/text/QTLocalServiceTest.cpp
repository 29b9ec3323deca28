#include "qtreader/src/service/text/QTLocalService.h"

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

#include "engine/formats/client/PlatformType.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/formats/pagination/BookParser.h"
#include "engine/formats/pagination/BookParserFinishedData.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/src/service/text/BookFontService.h"
#include "qtreader/src/service/text/TextWidthCache.h"
#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/qtreader/service/text/ChapterCharacters.h"
#include "tests/support/TestFiles.h"

namespace {

// The debug lines of the process while a test runs.
QStringList* s_lines = nullptr;

void keepLine(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg && s_lines != nullptr) {
        s_lines->append(message);
    }
}

class QTLocalServiceTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { initPlatformSingletons(); }

    ~QTLocalServiceTest() override { clearBookModel(m_book); }

    // A book whose model has CSS families registered as the engine's font loading leaves them.
    void registerFamilies(const std::map<std::string, std::string>& families)
    {
        m_book.bookId = "qtlocal-service-families";
        const std::shared_ptr<BookModel> model = getBookModel(m_book);
        MutexLock lock(model->getFontMutex());
        for (const auto& family : families) {
            model->getRegisteredFontMap().emplace(family);
        }
    }

    BookInfo m_book;
    TempFolder m_folder;
    TextWidthCache m_cache;
};

TEST_F(QTLocalServiceTest, SizeBelowOneIsLoggedAndMeasuredAnyway)
{
    QTLocalService service(&m_cache, nullptr, QString());
    for (const int size : {0, -3}) {
        SCOPED_TRACE(size);
        QStringList lines;
        s_lines = &lines;
        const QtMessageHandler previous = qInstallMessageHandler(keepLine);
        const int32_t width = service.measureText(size, "a", "");
        qInstallMessageHandler(previous);
        s_lines = nullptr;

        EXPECT_EQ(lines, QStringList {QStringLiteral("QTLocalService::measureText fontSize : %1").arg(size)});
        EXPECT_GT(width, 1);
        EXPECT_EQ(width, TextWidthCache::measureUncached(size, QStringLiteral("a"), QString()));
    }
}

// The engine hands the style's CSS font-family text; the width is the one the layout gets for the family that
// text stands for, and for the configured font when it names none.
TEST_F(QTLocalServiceTest, EachCssFamilyMeasuresInTheFamilyItStandsFor)
{
    registerFamilies({{"'Body'", "DejaVu Sans Mono"}, {"Rejected", ""}});
    BookParserFinishedData results(m_book);
    const QString configured = QStringLiteral("DejaVu Serif");
    QTLocalService service(&m_cache, &results, configured);
    struct Case
    {
        const char* css;
        const char* family;
    };
    const Case cases[] = {
        {"'Body', serif", "DejaVu Sans Mono"}, // the book's embedded font
        {"'Body'", "DejaVu Sans Mono"},
        {"DejaVu Sans, serif", "DejaVu Sans"}, // a name the book does not embed: that name
        {"Rejected, serif", "Rejected"}, // registered without a family: the name
        {"", "DejaVu Serif"}, // no family: the configured font
    };
    const char* const characters[] = {"i", "m", "W", ".", " ", "\xE4\xB8\xAD"};
    // Styles change at every character, as they do along a line of mixed text.
    for (const char* character : characters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.css) + " " + character);
            const QString text = QString::fromUtf8(character);
            const int expected = TextWidthCache::measureUncached(18, text, QString::fromUtf8(c.family));
            EXPECT_EQ(service.measureText(18, character, c.css), expected);
            // The layout's way to the same width.
            QString family = BookFontService::fontFamilyOf(c.css, &results);
            EXPECT_EQ(m_cache.textWidth(18, text, family.isEmpty() ? configured : family), expected);
        }
    }
    // The families above differ where it counts.
    EXPECT_NE(TextWidthCache::measureUncached(18, QStringLiteral("i"), QStringLiteral("DejaVu Sans Mono")),
              TextWidthCache::measureUncached(18, QStringLiteral("i"), configured));
}

TEST_F(QTLocalServiceTest, ImageSizeIsThePicturesPixelSize)
{
    const std::string book = m_folder.copyTestBook("epub/israelsailing.epub");
    // A picture whose size stands after its first 64 KiB: two comment segments of 64 KiB right after the start
    // marker push the frame header back.
    std::string late = referenceMembers(readWholeFile(book)).at("OEBPS/p7.jpg");
    for (int i = 0; i < 2; ++i) {
        late.insert(2, std::string("\xFF\xFE\xFF\xFF", 4) + std::string(0xFFFD, 'c'));
    }
    ZipTestArchive archive;
    archive.add(zipMember("late.jpg", late, 0));
    // An SVG page of the spine: its size is what it declares.
    archive.add(zipMember("page.svg",
                          "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" "
                          "height=\"400\" viewBox=\"0 0 30 40\"><rect width=\"30\" height=\"40\"/></svg>",
                          8));
    const std::string lateArchive = m_folder.writeFile("late.zip", archive.finish());

    struct Case
    {
        std::string archive;
        const char* member;
        std::optional<ImageSize> size;
    };
    const Case cases[] = {
        {book, "OEBPS/p7.jpg", ImageSize {624, 401}},
        {book, "OEBPS/pic65.jpg", ImageSize {2560, 1920}},
        {book, "OEBPS/israelsailing.jpg", ImageSize {598, 800}},
        {book, "OEBPS/logo_ccbysa.png", ImageSize {250, 100}},
        {lateArchive, "late.jpg", ImageSize {624, 401}},
        {lateArchive, "page.svg", ImageSize {300, 400}},
        {book, "OEBPS/missing.jpg", std::nullopt},
        {book, "OEBPS/content.opf", std::nullopt}, // no picture
        {m_folder.filePath("none.epub"), "OEBPS/p7.jpg", std::nullopt},
    };
    BookInfo info;
    info.bookPath = book;
    QTLocalService service(&m_cache, nullptr, QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const std::optional<ImageSize> size = service.getImageSize(info, c.archive, c.member);
        ASSERT_EQ(size.has_value(), c.size.has_value());
        if (size) {
            EXPECT_EQ(size->width, c.size->width);
            EXPECT_EQ(size->height, c.size->height);
        }
    }
}

// The book registers a font under a CSS family while a paragraph in that family is laid out (a style element in a
// content file, in either direction): from the next character on, the family measures in the registered font,
// also for a character the pagination measured before, and after a change of style and back.
TEST_F(QTLocalServiceTest, AFamilyRegisteredWhilePaginatingMeasuresInTheRegisteredFont)
{
    registerFamilies({});
    BookParserFinishedData results(m_book);
    QTLocalService service(&m_cache, &results, QStringLiteral("DejaVu Serif"));
    ReadAreaConfig config;
    config.readWidth = 100000;
    config.readHeight = 800;
    config.textSize = 20;
    BookParser parser(&config, &service, PlatformType::Linux, 0);
    parser.init();
    parser.startBlock(1);
    parser.beginParagraph(0, 51);
    parser.startTextType(51);
    TextStyle body;
    body.setFontFamily("'Body'");
    parser.addParagraphStyle(&body);
    TextStyle italic;
    italic.setFontStyle(TextStyle::fontStyleCode("italic"));

    // The width of `text` in the family's font as it is registered now, measured afresh.
    const auto widthNow = [&](const std::string& text) {
        QTLocalService fresh(&m_cache, &results, QStringLiteral("DejaVu Serif"));
        int32_t width = 0;
        std::string previous;
        for (const char c : text) {
            const std::string character(1, c);
            width += previous.empty() ? fresh.measureText(20, character, "'Body'", false, false, true)
                                      : fresh.measureTextAfter(20, previous, character, "'Body'", false, false, true);
            previous = character;
        }
        return width;
    };
    const auto laidOut = [&](const std::string& text) {
        const int32_t before = parser.getCurrentOverplusWidth();
        parser.addData(text);
        return before - parser.getCurrentOverplusWidth();
    };
    const int32_t unregistered = widthNow("mmii");
    EXPECT_EQ(laidOut("mmii"), unregistered);

    // What BookReader::loadBookFonts does when a style element registers the family.
    registerFamilies({{"'Body'", "DejaVu Sans Mono"}});
    parser.forgetMeasuredWidths();
    const int32_t registered = widthNow("mmii");
    ASSERT_NE(registered, unregistered); // the fonts differ where it counts
    EXPECT_EQ(laidOut("mmii"), registered);
    parser.startTextType(28);
    parser.addStyle(&italic);
    parser.addData("m");
    parser.endTextType();
    EXPECT_EQ(laidOut("mmii"), registered);
}

// The engine's two pagination directions measure at the same time, each through its own service over the
// book's one cache.
TEST_F(QTLocalServiceTest, BothDirectionsMeasureAtOnce)
{
    std::vector<std::string> characters;
    for (const Chapter& chapter : testChapters()) {
        const std::vector<std::string> some = chapterCharacters(chapter);
        characters.insert(characters.end(), some.begin(), some.end());
    }
    const int sizes[] = {12, 18, 30};
    const std::string families[] = {"", "DejaVu Serif, serif"};
    std::vector<int> expected;
    for (const int size : sizes) {
        for (const std::string& family : families) {
            for (const std::string& character : characters) {
                expected.push_back(TextWidthCache::measureUncached(size, QString::fromStdString(character),
                                                                   BookFontService::fontFamilyOf(family, nullptr)));
            }
        }
    }
    QTLocalService forward(&m_cache, nullptr, QString());
    QTLocalService backward(&m_cache, nullptr, QString());
    std::promise<void> go;
    const std::shared_future<void> started = go.get_future().share();
    const auto paginate = [&](QTLocalService* service) {
        started.wait();
        std::vector<int> widths;
        for (const int size : sizes) {
            for (const std::string& family : families) {
                for (const std::string& character : characters) {
                    widths.push_back(service->measureText(size, character, family));
                }
            }
        }
        return widths;
    };
    std::future<std::vector<int>> first = std::async(std::launch::async, paginate, &forward);
    std::future<std::vector<int>> second = std::async(std::launch::async, paginate, &backward);
    go.set_value();
    EXPECT_EQ(first.get(), expected);
    EXPECT_EQ(second.get(), expected);
}

} // namespace
