#include "qtreader/common/src/ui/SvgPicture.h"

#include <chrono>
#include <future>
#include <thread>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <gtest/gtest.h>

#include "tests/engine/foundation/zip/ZipTestArchive.h"

namespace {

const QByteArray kRedSquare = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                              "<rect width=\"4\" height=\"4\" fill=\"#ff0000\"/></svg>";

// The first drawing of a document stands alone, wherever the document sets it; a document without one, or one
// that cannot be read, gives none and says why.
TEST(SvgPictureTest, TheFirstDrawingOfADocumentIsDrawnOnItsOwn)
{
    const struct
    {
        const char* name;
        QByteArray document;
        const char* error; // the start of the reason; null: a drawing
    } cases[] = {
        {"a drawing document", "<?xml version=\"1.0\"?>\n" + kRedSquare, nullptr},
        {"a page that sets a drawing after its text",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Title &amp; more</p>" + kRedSquare
             + "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"4\" height=\"4\" fill=\"#0000ff\"/></svg>"
               "</body></html>",
         nullptr},
        {"a page whose drawing uses a shape by an XLink href the page declares",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"><body>"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\" xml:space=\"preserve\"><defs>"
         "<rect id=\"r\" width=\"4\" height=\"4\" fill=\"#ff0000\"/></defs><use xlink:href=\"#r\"/></svg>"
         "</body></html>",
         nullptr},
        {"a page without namespaces",
         "<html><body><svg width=\"4\" height=\"4\"><g><rect width=\"4\" height=\"4\" fill=\"#ff0000\"/></g></svg>"
         "</body></html>",
         nullptr},
        {"a page that sets a drawing in its own namespace",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><svg width=\"4\" height=\"4\"><rect width=\"4\" "
         "height=\"4\" fill=\"#ff0000\"/></svg></body></html>",
         nullptr},
        {"a page without a drawing", "<html><body><p>text</p></body></html>", "holds no drawing"},
        {"a drawing cut short", kRedSquare.left(kRedSquare.size() - 8), "not well-formed at line 1"},
        {"no XML at all", QByteArray("\x89PNG\r\n\x1a\n", 8), "not well-formed"},
        // (Read no further than its first bytes: a few kilobytes of it may unpack to megabytes of blanks.)
        {"a compressed document that is no XML", QByteArray::fromStdString(gzipData(std::string(1024 * 1024, ' '))),
         "unpacks to no XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const QByteArray drawing = SvgPicture::drawingOf(c.document, SvgPicture::PictureResolver(), &error);
        if (c.error != nullptr) {
            EXPECT_TRUE(drawing.isEmpty());
            EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << error.toStdString();
            continue;
        }
        const QImage picture = SvgPicture::render(drawing, QSize(10, 10), &error);
        ASSERT_EQ(picture.size(), QSize(10, 10)) << error.toStdString();
        EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::red));
    }
}

// Text that draws nothing (blanks between elements, a description) is not handed on, however long: the toolkit
// would read it again, and again for each drawing that shows the drawing as a picture. Text that is drawn or read
// is, blanks between words included.
TEST(SvgPictureTest, OnlyTextThatIsDrawnIsHandedOn)
{
    const QByteArray blanks(4 * 1024 * 1024, ' ');
    const QByteArray document = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"20\">" + blanks
        + "<desc>" + QByteArray(1024 * 1024, 'd')
        + "</desc><style>rect { fill: #0000ff; }</style><rect width=\"10\" "
          "height=\"20\"/>"
        + blanks
        + "<text x=\"12\" y=\"16\" font-size=\"14\"><tspan>a</tspan> <tspan>b</tspan><![CDATA[ c]]></text></svg>";
    const QByteArray drawing = SvgPicture::drawingOf(document);
    EXPECT_LT(drawing.size(), 4096);
    const QImage picture = SvgPicture::render(drawing, QSize(60, 20));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(5, 10), QColor(Qt::blue));
    EXPECT_EQ(picture, SvgPicture::render(document, QSize(60, 20)));
}

// A drawing is drawn within a bounded number of pixels whatever size is asked, and fitted into a box in its own
// proportions, however small the box it gives itself.
TEST(SvgPictureTest, SizesAreFittedAndBounded)
{
    const QByteArray tiny = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 0.3 0.4\"/>";
    EXPECT_EQ(SvgPicture::fittedSize(tiny, QSize(600, 600)), QSize(450, 600));
    EXPECT_EQ(SvgPicture::fittedSize(kRedSquare, QSize(600, 800)), QSize(600, 600));
    EXPECT_EQ(SvgPicture::fittedSize("<svg", QSize(600, 800)), QSize(600, 800));
    EXPECT_EQ(SvgPicture::declaredSize(tiny), QSize(1, 1));
    EXPECT_FALSE(SvgPicture::declaredSize("<svg").isValid());

    const QImage huge = SvgPicture::render(kRedSquare, QSize(40000, 20000));
    ASSERT_FALSE(huge.isNull());
    EXPECT_LE(static_cast<qint64>(huge.width()) * huge.height(), SvgPicture::kMaxPixels);
    EXPECT_EQ(huge.width(), 2 * huge.height());
    QString error;
    EXPECT_TRUE(SvgPicture::render(kRedSquare, QSize(0, 10), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

// The PNG file of a picture of `size` in one colour, one bit a pixel: small whatever its size.
QByteArray png(const QSize& size, const QColor& colour)
{
    QImage picture(size, QImage::Format_Mono);
    picture.setColorTable({colour.rgb(), colour.rgb()});
    picture.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The JPEG file of a picture of `size` in one colour.
QByteArray jpeg(const QSize& size, const QColor& colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    return bytes;
}

QByteArray dataUrl(const char* type, const QByteArray& bytes)
{
    return "data:" + QByteArray(type) + ";base64," + bytes.toBase64();
}

// A drawing of 40 by 20 filled red, the picture `left` over its left half and a small blue one over its right half.
QByteArray twoPictures(const QByteArray& left)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
           "<rect width=\"40\" height=\"20\" fill=\"#ff0000\"/><image width=\"20\" height=\"20\" href=\""
        + left + "\"/><image x=\"20\" width=\"20\" height=\"20\" href=\""
        + dataUrl("image/png", png(QSize(4, 4), Qt::blue)) + "\"/></svg>";
}

// A picture a drawing shows that would take more pixels than a drawn picture may (inline or from the book) is left
// out, and the rest of the drawing drawn, unless it is a photo, whose format decodes at a smaller size: a cover kept
// at print size is shown scaled down, as it is outside a drawing.
TEST(SvgPictureTest, PicturesBeyondTheBoundOfPixelsAreScaledDownOrLeftOut)
{
    const QByteArray huge = png(QSize(4100, 4100), Qt::green);
    const QByteArray fits = png(QSize(4000, 4000), Qt::green);
    const QByteArray photo = jpeg(QSize(4100, 4100), Qt::green);
    const struct
    {
        const char* name;
        QByteArray reference;
        bool shown;
    } cases[] = {
        {"a picture of more pixels", dataUrl("image/png", huge), false},
        {"a picture of the book of more pixels", "huge.png", false},
        {"a picture within the bound", dataUrl("image/png", fits), true},
        {"a photo of more pixels", dataUrl("image/jpeg", photo), true},
        {"a photo of the book of more pixels", "photo.jpg", true},
    };
    const SvgPicture::PictureResolver book = [&huge, &photo](const QString& reference) {
        return reference == QLatin1String("huge.png") ? huge
            : reference == QLatin1String("photo.jpg") ? photo
                                                      : QByteArray();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const QImage picture
            = SvgPicture::render(SvgPicture::drawingOf(twoPictures(c.reference), book), QSize(40, 20), &error);
        ASSERT_FALSE(picture.isNull()) << error.toStdString();
        // (A photo comes back through JPEG: nearly green.)
        const QColor left = picture.pixelColor(10, 10);
        EXPECT_TRUE(c.shown ? left.green() > 240 && left.red() < 16 : left == QColor(Qt::red)) << c.name;
        EXPECT_EQ(picture.pixelColor(30, 10), QColor(Qt::blue));
    }
}

// The pictures of one drawing together take a bounded number of pixels too: those beyond it are left out.
TEST(SvgPictureTest, PicturesBeyondTheBoundOfPixelsOfTheirDrawingAreLeftOut)
{
    const QByteArray picture = dataUrl("image/png", png(QSize(4000, 4000), Qt::green));
    QByteArray document = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50\" height=\"10\">"
                          "<rect width=\"50\" height=\"10\" fill=\"#ff0000\"/>";
    for (int x = 0; x < 50; x += 10) {
        document += "<image x=\"" + QByteArray::number(x) + "\" width=\"10\" height=\"10\" href=\"" + picture + "\"/>";
    }
    const QImage drawn = SvgPicture::render(SvgPicture::drawingOf(document + "</svg>"), QSize(50, 10));
    ASSERT_FALSE(drawn.isNull());
    for (int x = 5; x < 40; x += 10) {
        EXPECT_EQ(drawn.pixelColor(x, 5), QColor(Qt::green)) << x;
    }
    EXPECT_EQ(drawn.pixelColor(45, 5), QColor(Qt::red));
}

// The pictures of one drawing together take a bounded number of bytes, a compressed drawing among them counted
// unpacked: one small compressed drawing shown over and over is not unpacked without end.
TEST(SvgPictureTest, PicturesBeyondTheBoundOfBytesOfTheirDrawingAreLeftOut)
{
    // Green, unpacked to 2 MiB (blanks after its end that no reader reads), after bytes of the book that are no
    // picture.
    const std::string green = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\">"
                              "<rect width=\"1\" height=\"1\" fill=\"#00ff00\"/></svg>"
        + std::string(2 * 1024 * 1024, ' ');
    const QByteArray packed = QByteArray::fromStdString(gzipData(green));
    const QByteArray document = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2\" height=\"1\">"
                                "<rect width=\"2\" height=\"1\" fill=\"#ff0000\"/>"
                                "<image width=\"1\" height=\"1\" href=\"junk\"/>"
                                "<image x=\"1\" width=\"1\" height=\"1\" href=\"green.svgz\"/></svg>";
    const struct
    {
        int junkMiB;
        QColor shown;
    } cases[] = {{60, Qt::green}, {63, Qt::red}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.junkMiB);
        const QByteArray junk(c.junkMiB * 1024 * 1024, '\0');
        const auto book = [&](const QString& reference) { return reference == QLatin1String("junk") ? junk : packed; };
        const QImage drawn = SvgPicture::render(SvgPicture::drawingOf(document, book), QSize(2, 1));
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(drawn.pixelColor(1, 0), c.shown);
    }
}

// A picture inline in a drawing that is not base64 is left out at once, however long and however its text is
// written (escaped as a URL or by references to characters): the toolkit would take seconds over it.
TEST(SvgPictureTest, AMalformedInlinePictureIsLeftOutAtOnce)
{
    QByteArray malformed(8 * 1024 * 1024, 'A');
    char* const letters = malformed.data();
    for (int at = 3; at < malformed.size(); at += 7) {
        letters[at] = '!';
    }
    // Malformed pictures over the green one on the left: plainly, after a percent escape, after
    // references to characters, after an entity, and under another spelling of the scheme.
    const char* const starts[]
        = {"data:image/png;base64,", "data:image/png;base64,%41", "data:image/png;base64,&#65;&#x25;41",
           "data:image/png;base64,&amp;", "DATA:image/png;base64,"};
    QByteArray pictures;
    pictures.reserve(6 * malformed.size());
    for (const char* start : starts) {
        pictures.append("<image width=\"20\" height=\"20\" href=\"").append(start).append(malformed).append("\"/>");
    }
    // The green one as long as those, its lines broken by references to characters as some writers break them.
    QImage green(200, 200, QImage::Format_RGB32);
    green.fill(Qt::green);
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    green.save(&buffer, "BMP");
    const QByteArray text = bitmap.toBase64();
    QByteArray lines = "data:image/bmp;base64,";
    for (int at = 0; at < text.size(); at += 76) {
        lines += text.mid(at, 76) + "&#10;";
    }
    QByteArray document = twoPictures(lines);
    document.insert(document.indexOf("</svg>"), pictures);
    std::promise<void> drawnPromise;
    bool late = false;
    std::thread watchdog([&late, finished = drawnPromise.get_future()] {
        late = finished.wait_for(std::chrono::seconds(5)) == std::future_status::timeout;
    });
    const QByteArray drawing = SvgPicture::drawingOf(document);
    const QImage picture = SvgPicture::render(drawing, QSize(40, 20));
    drawnPromise.set_value();
    watchdog.join();
    EXPECT_FALSE(late);
    EXPECT_LT(drawing.size(), 2 * lines.size()); // the green picture and the blue one only
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(10, 10), QColor(Qt::green));
    EXPECT_EQ(picture.pixelColor(30, 10), QColor(Qt::blue));
}

// A drawing whose box has other proportions than its view box is drawn as it asks: the view box fitted into the box
// and placed by its alignment ("meet", the default), filling the box and cropped ("slice"), or stretched ("none").
TEST(SvgPictureTest, TheViewBoxIsFittedIntoTheBoxAsTheDrawingAsks)
{
    // A view box twice as wide as high: green, red and blue in quarters, a half and a quarter, in a square box.
    const auto drawing = [](const char* aspect) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 20 10\""
            + QByteArray(aspect) + "><rect width=\"5\" height=\"10\" fill=\"#00ff00\"/>"
            + "<rect x=\"5\" width=\"10\" height=\"10\" fill=\"#ff0000\"/>"
              "<rect x=\"15\" width=\"5\" height=\"10\" fill=\"#0000ff\"/></svg>";
    };
    const QColor none(Qt::transparent);
    const QColor green(Qt::green);
    const QColor red(Qt::red);
    const QColor blue(Qt::blue);
    const struct
    {
        const char* aspect;
        // The colours at (10, 60), (40, 10), (40, 60), (90, 60) and (40, 90) of the drawing drawn at 100 by 100.
        QColor colours[5];
    } cases[] = {
        {"", {green, none, red, blue, none}},
        {" preserveAspectRatio=\"xMidYMid meet\"", {green, none, red, blue, none}},
        {" preserveAspectRatio=\"xMinYMax\"", {green, none, red, blue, red}},
        {" preserveAspectRatio=\" xMidYMid  slice \"", {red, red, red, red, red}},
        {" preserveAspectRatio=\"xMinYMin slice\"", {green, green, green, red, green}},
        {" preserveAspectRatio=\"xMaxYMid slice\"", {red, red, red, blue, red}},
        {" preserveAspectRatio=\"none\"", {green, red, red, blue, red}},
    };
    const QPoint points[] = {{10, 60}, {40, 10}, {40, 60}, {90, 60}, {40, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aspect);
        const QImage picture = SvgPicture::render(SvgPicture::drawingOf(drawing(c.aspect)), QSize(100, 100));
        ASSERT_EQ(picture.size(), QSize(100, 100));
        for (int at = 0; at < 5; ++at) {
            EXPECT_EQ(picture.pixelColor(points[at]), c.colours[at]) << points[at].x() << "," << points[at].y();
        }
    }
}

} // namespace
