#include "qtreader/src/service/text/QTLocalService.h"

#include <chrono>
#include <cstddef>
#include <fcntl.h>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
// text stands for in the run's weight and style: the first name of the list that the book embeds, that is a
// generic family or that this machine has, and the configured font when it names none of these.
TEST_F(QTLocalServiceTest, EachCssFamilyMeasuresInTheFamilyItStandsFor)
{
    // Registered as the engine leaves them: by face key. "Body" has a regular and a bold face of its own.
    registerFamilies({{"body", "DejaVu Sans Mono"}, {"body\nbold", "DejaVu Sans"}, {"rejected", ""}});
    BookParserFinishedData results(m_book);
    const QString configured = QStringLiteral("DejaVu Serif");
    QTLocalService service(&m_cache, &results, configured);
    struct Case
    {
        const char* css;
        bool bold;
        bool italic;
        const char* family;
    };
    const Case cases[] = {
        {"'Body', serif", false, false, "DejaVu Sans Mono"}, // the book's embedded font
        {"BODY", false, false, "DejaVu Sans Mono"}, // names compare as CSS compares them
        {"'Body', serif", true, false, "DejaVu Sans"}, // its bold face
        {"'Body', serif", false, true, "DejaVu Sans Mono"}, // no italic face: the regular one, slanted
        {"'Body', serif", true, true, "DejaVu Sans"}, // no bold italic face: the bold one, slanted
        {"Lumivel Lacking, 'Body', serif", false, false, "DejaVu Sans Mono"}, // embedded, named second
        {"Lumivel Lacking, \"DejaVu Sans Mono\", serif", false, false, "DejaVu Sans Mono"}, // installed, second
        {"Lumivel Lacking, sans-serif, 'Body'", true, false, "sans-serif"}, // a generic family
        {"DejaVu Sans, serif", false, false, "DejaVu Sans"}, // an installed name the book does not embed
        {"Rejected, monospace", false, false, "monospace"}, // registered without a family: the next name
        {"Lumivel Lacking, Other Lacking", false, false, "DejaVu Serif"}, // nothing available: the configured font
        {"Lumivel Lacking", true, false, "DejaVu Serif"},
        {"", false, false, "DejaVu Serif"}, // no family: the configured font
    };
    const char* const characters[] = {"i", "m", "W", ".", " ", "\xE4\xB8\xAD"};
    // Styles change at every character, as they do along a line of mixed text.
    for (const char* character : characters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.css) + (c.bold ? " bold " : " ") + (c.italic ? "italic " : "") + character);
            const QString text = QString::fromUtf8(character);
            const int expected
                = TextWidthCache::measureUncached(18, text, QString::fromUtf8(c.family), c.bold, c.italic);
            EXPECT_EQ(service.measureText(18, character, c.css, c.bold, c.italic), expected);
            // The layout's way to the same width.
            QString family = BookFontService::fontFamilyOf(c.css, &results, c.bold, c.italic);
            EXPECT_EQ(m_cache.textWidth(18, text, family.isEmpty() ? configured : family, c.bold, c.italic), expected);
        }
    }
    // Styles going back and forth between a few, as along a line of formulas, and past more than a few, each in
    // its family and in that family's Latin partner: each style measures in its own font.
    struct Style
    {
        const char* css;
        int32_t size;
        bool bold;
        bool italic;
        const char* family;
    };
    const Style styles[] = {
        {"", 18, false, false, "DejaVu Serif"},
        {"", 18, true, false, "DejaVu Serif"},
        {"", 18, false, true, "DejaVu Serif"},
        {"", 24, false, false, "DejaVu Serif"},
        {"'Body', serif", 18, true, false, "DejaVu Sans"},
        {"DejaVu Sans, serif", 18, false, false, "DejaVu Sans"},
    };
    const std::size_t order[] = {0, 1, 0, 2, 1, 0, 3, 4, 5, 0, 2, 1, 4, 3, 0, 5, 1};
    for (const bool latin : {false, true}) {
        for (const std::size_t i : order) {
            const Style& style = styles[i];
            SCOPED_TRACE(testing::Message() << "'" << style.css << "' " << style.size << (style.bold ? " bold" : "")
                                            << (style.italic ? " italic" : "") << (latin ? " Latin" : ""));
            const QString family = QString::fromUtf8(style.family);
            const QString face = latin ? TextWidthCache::latinPartnerOf(family) : family;
            EXPECT_EQ(service.measureText(style.size, "m", style.css, style.bold, style.italic, latin),
                      TextWidthCache::measureUncached(style.size, QStringLiteral("m"), face, style.bold, style.italic));
        }
    }
    // The families above differ where it counts.
    const auto width = [](const char* family, bool bold) {
        return TextWidthCache::measureUncached(18, QStringLiteral("iiii"), QString::fromUtf8(family), bold, false);
    };
    EXPECT_NE(width("DejaVu Sans Mono", false), width("DejaVu Serif", false));
    EXPECT_NE(width("DejaVu Sans Mono", true), width("DejaVu Sans", true));
    EXPECT_NE(width("DejaVu Sans", false), width("DejaVu Serif", false));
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
    // SVG pictures that set no size of their own, only a view box (or a share of a box they cannot know): the
    // proportions of the view box, at a size larger than any page, which the engine fits into the column.
    const auto viewBoxOnly = [](const std::string& attributes) {
        return "<?xml version=\"1.0\"?><!-- a picture --><svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes
            + "><rect width=\"100%\" height=\"100%\"/></svg>";
    };
    archive.add(zipMember("box.svg", viewBoxOnly("viewBox=\"0 0 300 200\""), 8));
    archive.add(zipMember("tiny.svg", viewBoxOnly("viewBox=\"0 0 1 1.5\""), 8));
    archive.add(zipMember("share.svg", viewBoxOnly("width=\"100%\" height=\"100%\" viewBox=\"0,0,0.4,0.3\""), 8));
    archive.add(zipMember("nobox.svg", viewBoxOnly("viewBox=\"0 0 -3 200\""), 8));
    // (A drawing that is no well-formed document draws nothing: it takes no room.)
    archive.add(zipMember("broken.svg", viewBoxOnly("viewBox=\"0 0 300 200\"><g"), 8));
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
        {lateArchive, "box.svg", ImageSize {16384, 10923}},
        {lateArchive, "tiny.svg", ImageSize {10923, 16384}},
        {lateArchive, "share.svg", ImageSize {16384, 12288}},
        {lateArchive, "nobox.svg", std::nullopt},
        {lateArchive, "broken.svg", std::nullopt},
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

// A drawing is sized without opening a file it names by its path: a named pipe there, which no one writes, would
// hold the pagination for good. (Should it be opened, the test writes nothing to it after 10 s to let it go.)
TEST_F(QTLocalServiceTest, ADrawingIsSizedWithoutOpeningTheFilesItNames)
{
    const std::string pipe = m_folder.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto drawing = [&pipe](const char* tag) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
               "xmlns:o=\"urn:other\" width=\"30\" height=\"20\"><"
            + std::string(tag) + " width=\"30\" height=\"20\" xlink:href=\"" + pipe + "\"/></svg>";
    };
    const struct
    {
        const char* name;
        std::string member;
        std::string document;
    } cases[] = {
        {"a drawing", "page.svg", drawing("image")},
        // (The toolkit takes an element by its name, whatever its namespace.)
        {"a picture in another namespace", "other.svg", drawing("o:image")},
        {"a compressed drawing", "page.svgz", gzipData(drawing("image"))},
    };
    ZipTestArchive archive;
    for (const auto& c : cases) {
        archive.add(zipMember(c.member, c.document, 8));
    }
    const std::string book = m_folder.writeFile("pipe.zip", archive.finish());
    BookInfo info;
    info.bookPath = book;
    QTLocalService service(&m_cache, nullptr, QString());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::promise<void> sized;
        bool opened = false;
        std::thread watchdog([&, finished = sized.get_future()] {
            if (finished.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
                opened = true;
                const int writer = ::open(pipe.c_str(), O_WRONLY);
                if (writer >= 0) {
                    ::close(writer);
                }
            }
        });
        const std::optional<ImageSize> size = service.getImageSize(info, book, c.member);
        sized.set_value();
        watchdog.join();
        EXPECT_FALSE(opened);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, 30);
        EXPECT_EQ(size->height, 20);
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
    registerFamilies({{"body", "DejaVu Sans Mono"}});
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
                expected.push_back(
                    TextWidthCache::measureUncached(size, QString::fromStdString(character),
                                                    BookFontService::fontFamilyOf(family, nullptr, false, false)));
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
