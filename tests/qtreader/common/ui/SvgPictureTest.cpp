#include "qtreader/common/src/ui/SvgPicture.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <gtest/gtest.h>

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

} // namespace
