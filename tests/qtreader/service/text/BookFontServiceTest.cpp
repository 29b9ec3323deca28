#include "qtreader/src/service/text/BookFontService.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/formats/pagination/BookParserFinishedData.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/zip/ZipEntryCache.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/src/service/text/QTLocalService.h"
#include "qtreader/src/service/text/TextWidthCache.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/support/RecordingClientService.h"
#include "tests/support/TestFiles.h"

namespace {

// A free monospaced font installed with the system, under a family name of its own (same length, so the font's
// tables stay as they are): text in that family can only come from the bytes registered here.
QByteArray renamedMonoFont(const QString& family)
{
    QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "DejaVuSansMono.ttf is missing (package fonts-dejavu-core)";
        return QByteArray();
    }
    const QString original = QStringLiteral("DejaVu Sans Mono");
    EXPECT_EQ(family.size(), original.size());
    const auto utf16 = [](const QString& text) {
        QByteArray bytes;
        for (const QChar c : text) {
            bytes.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xFF));
        }
        return bytes;
    };
    return file.readAll().replace(original.toLatin1(), family.toLatin1()).replace(utf16(original), utf16(family));
}

// The number of fonts registered with the application font database so far.
int applicationFontCount()
{
    int id = 0;
    while (!QFontDatabase::applicationFontFamilies(id).isEmpty()) {
        ++id;
    }
    return id;
}

// A ClientService whose font loading and text measuring are the reading core's.
class FontClientService : public RecordingClientService
{
public:
    FontClientService(const std::string& cacheFolder, BookFontService* fonts, TextWidthCache* widths,
                      ParseFinishData* results)
        : RecordingClientService(cacheFolder, pageConfig())
        , m_fonts(fonts)
        , m_widths(widths)
        , m_results(results)
    { }

    void loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts) override
    {
        m_fonts->loadFonts(fontFaces, registeredFonts);
    }
    std::unique_ptr<LocalService> createLocalService() override
    {
        return std::make_unique<QTLocalService>(m_widths, m_results, QString());
    }

private:
    static ReadAreaConfig pageConfig()
    {
        ReadAreaConfig config;
        config.screenWidth = 480;
        config.screenHeight = 640;
        config.leftRightSpace = 20;
        config.upDownSpace = 20;
        config.readWidth = 440;
        config.readHeight = 600;
        config.textSize = 18;
        config.lineSpace = 4;
        return config;
    }

    BookFontService* const m_fonts;
    TextWidthCache* const m_widths;
    ParseFinishData* const m_results;
};

class BookFontServiceTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { initPlatformSingletons(); }

    // A small book whose style sheet names an embedded font, a file that is no font, and a file it lacks.
    void writeBook(const QString& family)
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Styles/book.css",
                  "@font-face { font-family: 'Test Face'; src: url('../Fonts/face.ttf'); }\n"
                  "@font-face { font-family: 'Broken Face'; src: url('../Fonts/broken.ttf'); }\n"
                  "@font-face { font-family: 'Missing Face'; src: url('../Fonts/missing.ttf'); }\n"
                  "p { font-family: 'Test Face', serif; }\n");
        setMember(members, "OEBPS/Fonts/face.ttf", renamedMonoFont(family).toStdString());
        setMember(members, "OEBPS/Fonts/broken.ttf", "not a font at all");
        static int books = 0;
        m_book.bookId = "book-font-service-" + std::to_string(++books);
        m_book.bookPath = writeEpub(m_folder, m_book.bookId + ".epub", members);
    }

    std::string member(const std::string& name) const { return m_book.bookPath + "?OEBPS/Fonts/" + name; }

    ~BookFontServiceTest() override
    {
        clearBookModel(m_book);
        ZipEntryCache::remove(m_book.bookPath);
    }

    TempFolder m_folder;
    BookInfo m_book;
};

TEST_F(BookFontServiceTest, EachReadableFontIsRegisteredOnce)
{
    writeBook(QStringLiteral("Lumivel TestMono"));
    const FontFaceMap faces = {
        {"'Test Face'", member("face.ttf")},
        {"'Broken Face'", member("broken.ttf")},
        {"'Missing Face'", member("missing.ttf")},
        {"'No Member'", m_book.bookPath},
    };
    BookFontService fonts(&m_book);
    std::map<std::string, std::string> registered;
    const int before = applicationFontCount();

    fonts.loadFonts(faces, registered);
    const std::map<std::string, std::string> expected = {{"'Broken Face'", ""}, {"'Test Face'", "Lumivel TestMono"}};
    EXPECT_EQ(registered, expected);
    EXPECT_EQ(applicationFontCount(), before + 1);

    // Again with the same maps, and with a face whose file is registered already: nothing new.
    fonts.loadFonts(faces, registered);
    FontFaceMap again = faces;
    again.emplace("'Same File'", member("face.ttf"));
    fonts.loadFonts(again, registered);
    EXPECT_EQ(registered, expected);
    EXPECT_EQ(applicationFontCount(), before + 1);
}

// The font database reads a registered font from its bytes whenever it renders: releasing the service's buffers
// must leave the font whole (under AddressSanitizer a freed buffer would show here).
TEST_F(BookFontServiceTest, RegisteredFontRendersAfterItsBuffersAreReleased)
{
    const QString family = QStringLiteral("Lumivel FreeMono");
    writeBook(family);
    BookFontService fonts(&m_book);
    std::map<std::string, std::string> registered;
    fonts.loadFonts({{"'Test Face'", member("face.ttf")}}, registered);
    ASSERT_EQ(registered["'Test Face'"], family.toStdString());
    fonts.releaseFonts();

    QFont font(family);
    font.setPixelSize(40);
    EXPECT_EQ(QFontInfo(font).family(), family);
    QImage image(300, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(10, 45, QStringLiteral("Mill"));
    }
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            inked += image.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 100);
}

TEST_F(BookFontServiceTest, CssFamilyTextStandsForItsFirstName)
{
    m_book.bookId = "book-font-service-families";
    {
        const std::shared_ptr<BookModel> model = getBookModel(m_book);
        MutexLock lock(model->getFontMutex());
        model->getRegisteredFontMap().emplace("'Test Face'", "Lumivel TestMono");
        model->getRegisteredFontMap().emplace("'Broken Face'", "");
    }
    BookParserFinishedData results(m_book);
    struct Case
    {
        const char* css;
        const char* family;
        const char* withoutResults;
    };
    const Case cases[] = {
        {"'Test Face', serif", "Lumivel TestMono", "'Test Face'"},
        {"'Test Face'", "Lumivel TestMono", "'Test Face'"},
        {"Georgia, 'Test Face', serif", "Georgia", "Georgia"},
        {" 'Test Face', serif", " 'Test Face'", " 'Test Face'"}, // not trimmed: no registered name
        {"'Broken Face', serif", "'Broken Face'", "'Broken Face'"}, // registered without a family
        {",serif", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        EXPECT_EQ(BookFontService::fontFamilyOf(c.css, &results), QString::fromUtf8(c.family));
        EXPECT_EQ(BookFontService::fontFamilyOf(c.css, nullptr), QString::fromUtf8(c.withoutResults));
    }
}

// Opened by the engine, the book's font is registered through the service, and the engine's measuring of its
// styles uses the embedded font: the same width the layout takes for that family.
TEST_F(BookFontServiceTest, TheEngineMeasuresTheBooksStylesInItsEmbeddedFont)
{
    const QString family = QStringLiteral("Lumivel BookMono");
    writeBook(family);
    BookFontService fonts(&m_book);
    TextWidthCache widths;
    BookParserFinishedData results(m_book);
    std::filesystem::create_directories(m_folder.filePath("cache"));
    FontClientService client(m_folder.filePath("cache/"), &fonts, &widths, &results);
    std::string error;
    BookDataService service(&m_book, "", &client, PlatformType::Mac, &error, false);
    std::string message;
    ASSERT_TRUE(service.init(&message)) << message;
    ASSERT_EQ(service.initParseInfo(), 0);
    service.initParseComponent();
    EXPECT_EQ(results.getRegisteredFontFamily("'Test Face'"), family.toStdString());
    EXPECT_EQ(service.startParse(0), 0) << error;
    EXPECT_GT(results.getTotalPageCount(), 0);

    QTLocalService measuring(&widths, &results, QString());
    const std::string css = "'Test Face', serif";
    for (const char* character : {"i", "m", "W", "."}) {
        SCOPED_TRACE(character);
        const QString text = QString::fromUtf8(character);
        const int width = measuring.measureText(18, character, css);
        EXPECT_EQ(width, TextWidthCache::measureUncached(18, text, family));
        EXPECT_EQ(width, widths.textWidth(18, text, BookFontService::fontFamilyOf(css, &results)));
    }
    // The embedded font is narrower than the font the name alone gives.
    EXPECT_LT(measuring.measureText(18, "m", css), measuring.measureText(18, "m", "'Unknown Face', serif"));
    service.clear();
}

// A book whose style sheet writes its sources unquoted ("src:url(Fonts/DejaVuSans.ttf);") registers its fonts
// when the engine opens it, and is laid out with them.
TEST_F(BookFontServiceTest, UnquotedSourcesOfAWholeBookRegisterItsFonts)
{
    m_book.bookId = "book-font-service-unquoted";
    m_book.bookPath = m_folder.copyTestBook("epub/israelsailing.epub");
    ASSERT_FALSE(m_book.bookPath.empty());
    const int registeredBefore = applicationFontCount();
    BookFontService fonts(&m_book);
    TextWidthCache widths;
    BookParserFinishedData results(m_book);
    std::filesystem::create_directories(m_folder.filePath("cache"));
    FontClientService client(m_folder.filePath("cache/"), &fonts, &widths, &results);
    std::string error;
    BookDataService service(&m_book, "", &client, PlatformType::Mac, &error, false);
    std::string message;
    ASSERT_TRUE(service.init(&message)) << message;
    ASSERT_EQ(service.initParseInfo(), 0);
    service.initParseComponent();
    EXPECT_EQ(results.getRegisteredFontFamily("'DejaVu Sans'"), "DejaVu Sans");
    // "Fonts/pdheb.ttf" is no font (720 bytes): named, read, and given no family.
    EXPECT_EQ(results.getRegisteredFontFamily("'Time New Romans'"), "");
    EXPECT_EQ(applicationFontCount(), registeredBefore + 1);
    EXPECT_EQ(service.startParse(0), 0) << error;
    EXPECT_GT(results.getTotalPageCount(), 0);
    service.clear();
}

} // namespace
