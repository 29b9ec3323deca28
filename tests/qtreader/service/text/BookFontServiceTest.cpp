#include "qtreader/src/service/text/BookFontService.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QSize>
#include <QString>
#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/formats/pagination/BookParserFinishedData.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/zip/ZipEntryCache.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/common/src/service/FontLoader.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/PagePaintService.h"
#include "qtreader/src/service/text/ParagraphBuilder.h"
#include "qtreader/src/service/text/QTBookParseFinishData.h"
#include "qtreader/src/service/text/QTLocalService.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextLine.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextWidthCache.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/qtreader/service/text/PaintingReadService.h"
#include "tests/support/RecordingClientService.h"
#include "tests/support/RecordingPainterService.h"
#include "tests/support/TestFiles.h"

namespace {

// A free font installed with the system (`file` below the DejaVu folder, of the family `original`), under a
// family name of its own of the same length (so the font's tables stay as they are): text in that family can only
// come from the bytes registered here.
QByteArray renamedFont(const char* file, const QString& original, const QString& family)
{
    QFile font(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(file));
    if (!font.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << file << " is missing (package fonts-dejavu-core)";
        return QByteArray();
    }
    EXPECT_EQ(family.size(), original.size());
    const auto utf16 = [](const QString& text) {
        QByteArray bytes;
        for (const QChar c : text) {
            bytes.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xFF));
        }
        return bytes;
    };
    return font.readAll().replace(original.toLatin1(), family.toLatin1()).replace(utf16(original), utf16(family));
}

QByteArray renamedMonoFont(const QString& family)
{
    return renamedFont("DejaVuSansMono.ttf", QStringLiteral("DejaVu Sans Mono"), family);
}

// The word area of `page` that a drawText call painted: one of that text on that baseline whose glyph stands at
// its left edge, or moved by the kerning the layout measured after the character before it. Null for anything
// else (the page number).
const ElementArea* areaDrawn(const TextPage& page, const RecordingPainterService::Call& call)
{
    const std::string text = call.text.toStdString();
    for (const QPointer<TextLine>& line : page.lines) {
        for (const QPointer<ElementArea>& area : line->textElementAreaList) {
            if (area.isNull() || area->element.isNull() || area->element->getKind() != TextElement::kWord
                || area->baseline != qRound(call.point.y())
                || static_cast<const TextWordElement*>(area->element.data())->text != text) {
                continue;
            }
            const int x = qRound(call.point.x());
            if (x == area->left || x == area->left + area->kerning) {
                return area.data();
            }
        }
    }
    return nullptr;
}

// The room the character a drawText call painted takes in the font it was painted in: its advance, or, right after
// the character before it on the line, the advance of both less that of the one before (their kerning included).
int advanceOf(const ElementArea& area, const RecordingPainterService::Call& call)
{
    const QFontMetrics metrics(call.font);
    const ElementArea* before = area.previousArea.data();
    const auto* previous = before != nullptr && before->getElementIndex() == area.getElementIndex() - 1
            && before->right == area.left && !before->element.isNull()
            && before->element->getKind() == TextElement::kWord
        ? static_cast<const TextWordElement*>(before->element.data())
        : nullptr;
    if (previous != nullptr && UnicodeUtil::isKerningCharacter(previous->text)
        && UnicodeUtil::isKerningCharacter(call.text.toStdString())) {
        const QString first = QString::fromStdString(previous->text);
        return metrics.horizontalAdvance(first + call.text) - metrics.horizontalAdvance(first);
    }
    return metrics.horizontalAdvance(call.text);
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
    FontClientService(const std::string& cacheFolder, const ReadAreaConfig& config, const QString& readerFamily,
                      BookFontService* fonts, TextWidthCache* widths, ParseFinishData* results)
        : RecordingClientService(cacheFolder, config)
        , m_readerFamily(readerFamily)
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
        return std::make_unique<QTLocalService>(m_widths, m_results, m_readerFamily);
    }

private:
    const QString m_readerFamily;
    BookFontService* const m_fonts;
    TextWidthCache* const m_widths;
    ParseFinishData* const m_results;
};

ReadAreaConfig smallPage()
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

    // Opens m_book through the engine, as the reader does, with the reading core's font loading and measuring
    // (`config` the page, `readerFamily` the reader's font): the fonts of its style sheets are registered. The
    // book is then paginated with paginate().
    void openBook(const ReadAreaConfig& config = smallPage(), const QString& readerFamily = QString())
    {
        m_fonts = std::make_unique<BookFontService>(&m_book);
        m_results = std::make_unique<BookParserFinishedData>(m_book);
        std::filesystem::create_directories(m_folder.filePath("cache"));
        m_client = std::make_unique<FontClientService>(m_folder.filePath("cache/"), config, readerFamily, m_fonts.get(),
                                                       &m_widths, m_results.get());
        m_service = std::make_unique<BookDataService>(&m_book, "", m_client.get(), PlatformType::Mac, &m_error, false);
        std::string message;
        ASSERT_TRUE(m_service->init(&message)) << message;
        ASSERT_EQ(m_service->initParseInfo(), 0);
        m_service->initParseComponent();
    }

    void paginate()
    {
        EXPECT_EQ(m_service->startParse(0), 0) << m_error;
        EXPECT_GT(m_results->getTotalPageCount(), 0);
    }

    ~BookFontServiceTest() override
    {
        if (m_service != nullptr) {
            m_service->clear();
        }
        m_service.reset();
        m_client.reset();
        m_results.reset();
        m_fonts.reset();
        clearBookModel(m_book);
        ZipEntryCache::remove(m_book.bookPath);
    }

    TempFolder m_folder;
    BookInfo m_book;
    TextWidthCache m_widths;
    std::string m_error;
    std::unique_ptr<BookFontService> m_fonts;
    std::unique_ptr<BookParserFinishedData> m_results;
    std::unique_ptr<FontClientService> m_client;
    std::unique_ptr<BookDataService> m_service;
};

TEST_F(BookFontServiceTest, EachReadableFontIsRegisteredOnce)
{
    writeBook(QStringLiteral("Lumivel TestMono"));
    const FontFaceMap faces = {
        {"test face", member("face.ttf")},
        {"broken face", member("broken.ttf")},
        {"missing face", member("missing.ttf")},
        {"no member", m_book.bookPath},
    };
    BookFontService fonts(&m_book);
    std::map<std::string, std::string> registered;
    const int before = applicationFontCount();

    fonts.loadFonts(faces, registered);
    std::map<std::string, std::string> expected = {{"broken face", ""}, {"test face", "Lumivel TestMono"}};
    EXPECT_EQ(registered, expected);
    EXPECT_EQ(applicationFontCount(), before + 1);

    // Again with the same maps: nothing new. A face (or another family) naming a file registered already takes
    // the family that file was registered under, and nothing is registered again.
    fonts.loadFonts(faces, registered);
    EXPECT_EQ(registered, expected);
    FontFaceMap again = faces;
    again.emplace("test face\nbold", member("face.ttf"));
    again.emplace("same file", member("face.ttf"));
    fonts.loadFonts(again, registered);
    expected.emplace("test face\nbold", "Lumivel TestMono");
    expected.emplace("same file", "Lumivel TestMono");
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

// A CSS font-family list stands for its first name that is available: a face the book registered under it (the
// one of the run's weight and style, else the nearest), a generic family, or a family this machine has.
TEST_F(BookFontServiceTest, CssFamilyTextStandsForItsFirstAvailableName)
{
    m_book.bookId = "book-font-service-families";
    {
        const std::shared_ptr<BookModel> model = getBookModel(m_book);
        MutexLock lock(model->getFontMutex());
        model->getRegisteredFontMap().emplace("test face", "Lumivel TestMono");
        model->getRegisteredFontMap().emplace("test face\nitalic", "DejaVu Sans");
        model->getRegisteredFontMap().emplace("broken face", "");
    }
    BookParserFinishedData results(m_book);
    struct Case
    {
        const char* css;
        bool bold;
        bool italic;
        const char* family;
        const char* withoutResults;
    };
    const Case cases[] = {
        {"'Test Face', serif", false, false, "Lumivel TestMono", "serif"},
        {"'Test Face'", false, false, "Lumivel TestMono", ""},
        {"  TEST   face , serif", false, false, "Lumivel TestMono", "serif"}, // names compare as CSS compares them
        {"'Test Face'", false, true, "DejaVu Sans", ""}, // the family's italic face
        {"'Test Face'", true, true, "DejaVu Sans", ""}, // no bold italic face: the italic one
        {"'Test Face'", true, false, "Lumivel TestMono", ""}, // no bold face: the regular one
        {"Georgia, 'Test Face', serif", false, false, "Lumivel TestMono", "serif"}, // a name this machine lacks
        {"\"DejaVu Sans Mono\", 'Test Face'", false, false, "DejaVu Sans Mono", "DejaVu Sans Mono"}, // installed
        {"'Broken Face', serif", false, false, "serif", "serif"}, // registered without a family
        {"Lacking, Sans-Serif", true, false, "sans-serif", "sans-serif"},
        {",monospace", false, false, "monospace", "monospace"},
        {"Georgia, Lacking Face", false, false, "", ""}, // nothing available: the reader's font
        {"", false, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.css) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
        EXPECT_EQ(BookFontService::fontFamilyOf(c.css, &results, c.bold, c.italic), QString::fromUtf8(c.family));
        EXPECT_EQ(BookFontService::fontFamilyOf(c.css, nullptr, c.bold, c.italic), QString::fromUtf8(c.withoutResults));
    }
}

// Lists as books write them at their worst: a CJK face named first (whose Latin text the reader sets in its Latin
// face, as for the reader's own CJK face), commas and escapes in names, a keyword, two hundred names.
TEST_F(BookFontServiceTest, HostileListsStandForTheirFirstAvailableName)
{
    const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
    ASSERT_TRUE(QFontDatabase().families().contains(cjk)) << "package fonts-wqy-microhei";
    std::string many;
    for (int i = 0; i < 199; ++i) {
        many += "'Lacking Face " + std::to_string(i) + "', ";
    }
    struct Case
    {
        std::string css;
        QString family;
    };
    const Case cases[] = {
        {"'WenQuanYi Micro Hei', serif", cjk},
        {"wenquanyi  micro\\ hei", cjk},
        {"\"\\57 enQuanYi Micro Hei\", serif", cjk},
        {"'DejaVu Serif, Bold', 'Lacking, Face', sans-serif", QStringLiteral("sans-serif")},
        {"Lacking\\, Face, 'DejaVu Sans Mono", QStringLiteral("DejaVu Sans Mono")},
        {"inherit", QString()},
        {"initial, monospace", QStringLiteral("monospace")},
        {many + "Serif", QStringLiteral("serif")},
        {many + "'DejaVu Serif'", QStringLiteral("DejaVu Serif")},
        {many + "'Lacking Face'", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css.substr(0, 60));
        for (const bool bold : {false, true}) {
            EXPECT_EQ(BookFontService::fontFamilyOf(c.css, nullptr, bold, !bold), c.family);
        }
    }
    // Latin text in a CJK face named by the book is set in the reader's Latin face, never in the CJK face's own
    // (full-width) Latin letters and quotes; a generic family stays itself.
    EXPECT_EQ(TextWidthCache::latinPartnerOf(BookFontService::fontFamilyOf("'WenQuanYi Micro Hei'", nullptr, false,
                                                                           false)),
              QString::fromLatin1(TextWidthCache::kLatinFamily));
    EXPECT_EQ(TextWidthCache::latinPartnerOf(BookFontService::fontFamilyOf("x, serif", nullptr, false, false)),
              QStringLiteral("serif"));
}

// A font a book registered is not a family of this machine: a list naming its family (not the book's @font-face
// name for it) goes on to its next name, as it did before the registration (the name first asked for after it
// here), in this book and in the next one opened.
TEST_F(BookFontServiceTest, AFontABookRegisteredIsNoFamilyOfThisMachine)
{
    const QString family = QStringLiteral("Lumivel OwnFace1");
    const std::string asked = "'Lumivel OwnFace1', monospace";
    writeBook(family);
    BookFontService fonts(&m_book);
    std::map<std::string, std::string> registered;
    fonts.loadFonts({{"test face", member("face.ttf")}}, registered);
    ASSERT_EQ(registered.at("test face"), family.toStdString());

    m_book.bookId = "book-font-service-own-face";
    BookParserFinishedData results(m_book); // a book that registered nothing
    for (const std::string& css : {asked, std::string("\"lumivel ownface1\", serif"), std::string("Lumivel OwnFace1")}) {
        SCOPED_TRACE(css);
        const QString next = css == asked ? QStringLiteral("monospace") : css.back() == 'f' ? QStringLiteral("serif")
                                                                                               : QString();
        EXPECT_EQ(BookFontService::fontFamilyOf(css, nullptr, false, false), next);
        EXPECT_EQ(BookFontService::fontFamilyOf(css, &results, true, false), next);
    }
}

// Opened by the engine, the book's font is registered through the service, and the engine's measuring of its
// styles uses the embedded font: the same width the layout takes for that family.
TEST_F(BookFontServiceTest, TheEngineMeasuresTheBooksStylesInItsEmbeddedFont)
{
    const QString family = QStringLiteral("Lumivel BookMono");
    writeBook(family);
    openBook();
    EXPECT_EQ(m_results->getRegisteredFontFamily("test face"), family.toStdString());
    paginate();

    QTLocalService measuring(&m_widths, m_results.get(), QString());
    const std::string css = "'Test Face', serif";
    for (const char* character : {"i", "m", "W", "."}) {
        SCOPED_TRACE(character);
        const QString text = QString::fromUtf8(character);
        const int width = measuring.measureText(18, character, css);
        EXPECT_EQ(width, TextWidthCache::measureUncached(18, text, family));
        EXPECT_EQ(width,
                  m_widths.textWidth(18, text, BookFontService::fontFamilyOf(css, m_results.get(), false, false)));
    }
    // The embedded font is narrower than the font the list gives without it.
    EXPECT_LT(measuring.measureText(18, "m", css), measuring.measureText(18, "m", "'Unknown Face', serif"));
}

// A book whose style sheet writes its sources unquoted ("src:url(Fonts/DejaVuSans.ttf);") reads its fonts when
// the engine opens it. Its family, DejaVu Sans, is one this machine has: the book's files (of another version of
// the family, with other widths) are not registered, so that the name, and the reader's face with its fallbacks,
// mean the machine's fonts whichever books were opened before and whichever thread measures.
TEST_F(BookFontServiceTest, AnEmbeddedFamilyThisMachineHasStandsForTheMachinesFamily)
{
    m_book.bookId = "book-font-service-unquoted";
    m_book.bookPath = m_folder.copyTestBook("epub/israelsailing.epub");
    ASSERT_FALSE(m_book.bookPath.empty());
    const int registeredBefore = applicationFontCount();
    const QString hebrew = QString::fromUtf8("שלום מפליגים"); // Hebrew, which both versions draw
    const int widthBefore = TextWidthCache::measureUncached(20, hebrew, QStringLiteral("DejaVu Sans"));
    openBook();
    // Its family has four faces, one @font-face each.
    for (const char* face : {"dejavu sans", "dejavu sans\nbold", "dejavu sans\nitalic", "dejavu sans\nbold italic"}) {
        EXPECT_EQ(m_results->getRegisteredFontFamily(face), "DejaVu Sans") << face;
    }
    // "Fonts/pdheb.ttf" is no font (720 bytes): named, read, and given no family.
    EXPECT_EQ(m_results->getRegisteredFontFamily("time new romans"), "");
    EXPECT_EQ(applicationFontCount(), registeredBefore);
    paginate();
    EXPECT_EQ(TextWidthCache::measureUncached(20, hebrew, QStringLiteral("DejaVu Sans")), widthBefore);
}

// A book embedding a family of three faces (regular, bold and italic: DejaVu Serif's own files under a name of
// their own), each in an @font-face of its own, the italic one after a "data:" source whose ";" must not end the
// declaration. Its paragraphs name the family after a face this machine lacks; one span names only faces this
// machine lacks, set in bold.
TEST_F(BookFontServiceTest, EachFaceOfAnEmbeddedFamilyIsMeasuredAndPaintedInItself)
{
    const QString serif = QStringLiteral("DejaVu Serif");
    const QString family = QStringLiteral("Lumivel Serf");
    EpubMembers members = smallBook(2);
    setMember(members, "OEBPS/Styles/book.css",
              "@font-face { font-family: 'Book Serif'; src: url(../Fonts/serif.ttf); }\n"
              "@font-face { font-family: 'Book Serif'; font-weight: bold; src: url(../Fonts/serif-bold.ttf); }\n"
              "@font-face { font-family: \"Book Serif\"; font-style: italic;\n"
              "  src: url(data:font/woff2;base64,d09GMgABAAAAAA) format('woff2'),\n"
              "       url(../Fonts/serif-italic.ttf) format('truetype'); }\n"
              "p { font-family: \"Lacking Face\", 'Book Serif', serif; }\n"
              "span.plain { font-family: Arial, Helvetica; }\n");
    setMember(members, "OEBPS/Fonts/serif.ttf", renamedFont("DejaVuSerif.ttf", serif, family).toStdString());
    setMember(members, "OEBPS/Fonts/serif-bold.ttf", renamedFont("DejaVuSerif-Bold.ttf", serif, family).toStdString());
    setMember(members, "OEBPS/Fonts/serif-italic.ttf",
              renamedFont("DejaVuSerif-Italic.ttf", serif, family).toStdString());
    std::vector<std::string> paragraphs;
    for (int i = 0; i < 4; ++i) {
        paragraphs.push_back("Regular words of the book, then <b>bold words in the bold face</b>, then <i>italic words "
                             "in the italic face</i> and <b><i>bold italic ones</i></b> to close.");
        paragraphs.push_back("<span class=\"plain\"><b>Abram S. Isaacs</b> wrote in faces this machine lacks.</span>");
    }
    setMember(members, "OEBPS/Text/ch1.xhtml", xhtmlChapter("Chapter 1", paragraphs));
    m_book.bookId = "book-font-service-faces";
    m_book.bookPath = writeEpub(m_folder, "faces.epub", members);

    // The layout and painting of the reader, in its default face pair, over the widths the engine measures with.
    QSettings settings(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")), QSettings::IniFormat);
    PaintingReadService reader(&settings);
    reader.config().setReaderAreaSize(QSize(480, 640));
    reader.config().setFontName(QStringLiteral("WenQuanYi Micro Hei"));
    reader.config().setTextSize(20);
    reader.useWidths(&m_widths);
    const int before = applicationFontCount();
    openBook(reader.config().getReadAreaConfig(), reader.config().getFontName());
    EXPECT_EQ(applicationFontCount(), before + 3);
    for (const char* key : {"book serif", "book serif\nbold", "book serif\nitalic"}) {
        EXPECT_EQ(m_results->getRegisteredFontFamily(key), family.toStdString()) << key;
    }
    paginate();

    // The engine measures each run in its own face: bold text in the bold face's widths, which are not those of
    // the regular face drawn bold.
    const QString solo = QStringLiteral("Lumivel Sol1"); // the regular face alone, for its drawn-bold widths
    ASSERT_EQ(loadFontFamilyFromData(renamedFont("DejaVuSerif.ttf", serif, solo)), solo);
    QTLocalService measuring(&m_widths, m_results.get(), reader.config().getFontName());
    const std::string css = "\"Lacking Face\", 'Book Serif', serif";
    const auto measured = [&](const std::string& text, bool bold, bool italic) {
        int width = 0;
        std::string previous;
        for (const char c : text) {
            const std::string character(1, c);
            width += previous.empty() ? measuring.measureText(20, character, css, bold, italic, true)
                                      : measuring.measureTextAfter(20, previous, character, css, bold, italic, true);
            previous = character;
        }
        return width;
    };
    const auto drawn = [](const std::string& text, const QString& face, bool bold, bool italic) {
        return TextWidthCache::measureUncached(20, QString::fromStdString(text), face, bold, italic);
    };
    const std::string word = "bold";
    ASSERT_NE(drawn(word, serif, true, false), drawn(word, solo, true, false)); // the faces differ where it counts
    EXPECT_EQ(measured(word, true, false), drawn(word, serif, true, false));
    EXPECT_EQ(measured(word, false, true), drawn(word, serif, false, true));
    EXPECT_EQ(measured(word, false, false), drawn(word, serif, false, false));

    // Laid out and painted: every character is painted in the face it was measured in, filling its room.
    QTBookParseFinishData results(m_book);
    ParagraphBuilder builder(&results, QString::fromStdString(m_folder.filePath("cache/")));
    reader.attachBook(&results, &builder, m_book.bookPath);
    std::map<QString, int> faces; // "family style" of every character painted
    for (int32_t number = 1; number <= results.getTotalPageCount(); ++number) {
        SCOPED_TRACE(number);
        PageAddress page;
        results.getPageAddressByPageIndex(number, &page);
        ASSERT_GE(page.blockIndex, 0);
        PageIndexRecord* record = reader.getPageIndexRecord();
        record->setPageMode(1);
        record->setFirstPage(page);
        reader.pagePaint().preparePageByPageIndex();
        const TextPage& laidOut = reader.getTextPagePair()->leftPage;
        QImage image(480, 640, QImage::Format_ARGB32);
        QPainter painter(&image);
        RecordingPainterService recorder(&painter);
        reader.pagePaint().drawTextLines(const_cast<TextPage*>(&laidOut), 0, &recorder);
        for (const RecordingPainterService::Call& call : recorder.callsNamed(QStringLiteral("drawText"))) {
            const ElementArea* area = areaDrawn(laidOut, call);
            if (area == nullptr || call.text.trimmed().isEmpty()) {
                continue; // the page number, a blank
            }
            const QFontInfo info(call.font);
            ++faces[info.family() + QLatin1Char(' ') + info.styleName()];
            const QPointer<QTTextStyle> style = area->getTextStyle();
            if (style->fontFamily.find("Book Serif") != std::string::npos) {
                EXPECT_EQ(info.family(), family) << call.text.toStdString();
                EXPECT_EQ(info.bold(), style->bold) << call.text.toStdString();
                EXPECT_EQ(info.italic(), style->italic) << call.text.toStdString();
            }
            // The first character of a line keeps the room it was measured in after the character that ended the
            // line before: up to a pixel more than its glyph's advance alone.
            const bool opensLine = area->previousArea.isNull() || area->previousArea->baseline != area->baseline;
            const int room = area->right - area->left - advanceOf(*area, call);
            EXPECT_GE(room, 0) << call.text.toStdString() << " in " << info.styleName().toStdString();
            EXPECT_LE(room, opensLine ? 1 : 0) << call.text.toStdString() << " in " << info.styleName().toStdString();
        }
    }
    // The three faces of the family, bold italic drawn from the italic face, and the reader's Latin face for the
    // span that names no face of this machine.
    EXPECT_GT(faces[family + QStringLiteral(" Book")], 50);
    EXPECT_GT(faces[family + QStringLiteral(" Bold")], 50);
    EXPECT_GT(faces[family + QStringLiteral(" Italic")], 50);
    EXPECT_GT(faces[serif + QStringLiteral(" Bold")], 20);
    reader.attachBook(nullptr, nullptr, std::string());
}

} // namespace
