/*
 * Checks QRCodeService in two ways. makeImage must turn a text into a 240×240 picture with white
 * corners, carrying the text under kTextKey, and zbarimg must read the saved PNG back to the same
 * text. requestQRCode must emit success with base64 PNG bytes only once the event loop runs. A
 * text of 5000 characters must yield a null image and neither signal.
 */
#include "VidivuVO/ui/QRCodeService.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace {

// What zbarimg reads from the picture file; empty when it finds no code.
QString decode(const QString& file)
{
    // zbarimg prints only the decoded payload with --raw, and --quiet keeps its summary lines out
    // of stdout, so the trimmed output can be compared to the text directly.
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return void and cannot be used in a
    // function returning QString; a timeout just leaves the output empty.
    EXPECT_TRUE(zbar.waitForFinished(30000));
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

TEST(QRCodeServiceTest, ThePictureDecodesBackToItsText)
{
    TempFolder folder;
    // A plain local link, one with percent-encoded bytes and several parameters, and a long one of
    // 180 'a's after the host, so a larger code is decoded too.
    const QString kTexts[] = {
        QStringLiteral("http://127.0.0.1:8090/register.html?ic=K7PQ2M&terminal=UnKnow"),
        QStringLiteral("https://example.org/register.html?ic=ABC&name=%E4%B9%A6&terminal=WINDOWS&x=1&y=2"),
        QStringLiteral("https://example.org/") + QString(180, QLatin1Char('a')),
    };
    // Numbers the saved files code0.png, code1.png, code2.png so no text overwrites the file of
    // another.
    int n = 0;
    for (const QString& text : kTexts) {
        SCOPED_TRACE(text.toStdString());
        const QImage image = QRCodeService::makeImage(text);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(240, 240));
        // The quiet zone is white; the middle holds the icon.
        EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
        // (5, 5) and (234, 234) lie five pixels in from opposite corners of the 240-pixel picture.
        EXPECT_EQ(image.pixelColor(234, 234), QColor(Qt::white));
        // The text is kept as image metadata; the request test reads it again after a PNG round
        // trip.
        EXPECT_EQ(image.text(QString::fromLatin1(QRCodeService::kTextKey)), text);
        const QString file = QString::fromStdString(folder.filePath("code" + std::to_string(n++) + ".png"));
        ASSERT_TRUE(image.save(file));
        EXPECT_EQ(decode(file), text);
    }
}

TEST(QRCodeServiceTest, RequestHandsThePngOverFromTheEventLoop)
{
    const QString link = QStringLiteral("http://127.0.0.1:8090/register.html?ic=Q2&terminal=UnKnow");
    QRCodeService service(link);
    QSignalSpy success(&service, &QRCodeService::success);
    QSignalSpy fail(&service, &QRCodeService::fail);
    service.requestQRCode();
    // Right after the call nothing may have arrived: the result is delivered later.
    EXPECT_TRUE(success.isEmpty()) << "not before the caller returns to the event loop";
    // QSignalSpy::wait runs the event loop for up to ten seconds until success fires.
    ASSERT_TRUE(success.wait(10000));
    QImage image;
    // The first argument of success is a string holding base64 of PNG bytes, decoded here and
    // loaded as PNG.
    ASSERT_TRUE(image.loadFromData(QByteArray::fromBase64(success[0][0].toString().toLatin1()), "PNG"));
    EXPECT_EQ(image.size(), QSize(240, 240));
    EXPECT_EQ(image.text(QString::fromLatin1(QRCodeService::kTextKey)), link);
    EXPECT_TRUE(fail.isEmpty());
}

TEST(QRCodeServiceTest, ATextTooLongForACodeGivesNothing)
{
    QRCodeService service(QString(5000, QLatin1Char('x')));
    QSignalSpy success(&service, &QRCodeService::success);
    QSignalSpy fail(&service, &QRCodeService::fail);
    service.requestQRCode();
    // Delivers every posted event, so a deferred success or fail would have been emitted by now;
    // both spies still empty means an oversized text is dropped silently.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(success.isEmpty());
    EXPECT_TRUE(fail.isEmpty());
    EXPECT_TRUE(QRCodeService::makeImage(QString(5000, QLatin1Char('x'))).isNull());
}

} // namespace
