/*
 * Composes an invitation image in one call. The background and the QR code are read from the
 * stored paths, both are painted onto a taller white canvas, and three text lines are set below
 * the picture. Each line goes through a helper that shrinks or elides it to fit the width left of
 * the code. Nothing is cached, so every call reads both files again and returns a fresh heap
 * image.
 */
#include "VidivuVO/ui/InvitePoster.h"

#include <QDebug>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "qtreader/common/src/service/User.h"

namespace {

const int kExtraHeight = 260;
const int kTextX = 30;
const int kQRRight = 30;
const int kQROverlap = 40;
// Room kept between a text line and the QR code.
const int kTextGap = 10;
const int kFallbackWidth = 600;
const int kFallbackHeight = 800;

int pixelSizeOf(const QFont& font)
{
    // A font sized in points reports a pixelSize of -1, so the resolved size comes from QFontInfo
    // instead; the caller's baseline offsets therefore get a pixel figure either way.
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// Draws `text` with its baseline at y, in `font` or, when it is wider than `width`, in the largest smaller pixel
// size that fits, down to half the size; what still does not fit is cut off with an ellipsis.
void drawLine(QPainter& painter, QFont font, const QString& text, int y, int width)
{
    int size = pixelSizeOf(font);
    // Example: a 30 px font may shrink to 15 px, and a 12 px font stops at 8. A font of 8 px or
    // less is never shrunk, because the loop condition fails at once.
    const int smallest = qMax(8, size / 2);
    // Setting the pixel size explicitly turns a point-sized font into a pixel-sized one, so the
    // decrements below count in pixels.
    font.setPixelSize(size);
    while (size > smallest && QFontMetrics(font).horizontalAdvance(text) > width) {
        font.setPixelSize(--size);
    }
    painter.setFont(font);
    // Elision uses the metrics of the final size, so only text still too wide at the smallest size
    // loses characters.
    painter.drawText(kTextX, y, QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
}

} // namespace

InvitePoster::InvitePoster(const QString& backgroundPath, const QString& qrCodePath, User* user)
    : backgroundPath(backgroundPath)
    , qrCodePath(qrCodePath)
    , user(user)
{ }

QImage* InvitePoster::makeInvitePoster(const QFont& titleFont, const QFont& textFont, const QString& secondLine,
                                       const QString& thirdLine) const
{
    const QImage background(backgroundPath);
    if (background.isNull()) {
        qDebug().noquote() << "InvitePoster cannot read the background " + backgroundPath;
    }
    const QImage qrCode(qrCodePath);
    const int width = background.isNull() ? kFallbackWidth : background.width();
    const int height = background.isNull() ? kFallbackHeight : background.height();

    // The caller owns the raw pointer. The canvas keeps the background's width and adds
    // kExtraHeight rows below it for the text.
    auto* poster = new QImage(width, height + kExtraHeight, QImage::Format_ARGB32);
    QPainter painter(poster);
    painter.fillRect(poster->rect(), Qt::white);
    if (!background.isNull()) {
        painter.drawImage(0, 0, background);
    }
    int textWidth = width - 2 * kTextX;
    if (!qrCode.isNull()) {
        const int qrX = width - qrCode.width() - kQRRight;
        painter.drawImage(qrX, height - kQROverlap, qrCode);
        // Example: W = 600 and a 150 px code give qrX = 420, so the text gets 420 - 10 - 30 = 380
        // px instead of 540.
        textWidth = qrX - kTextGap - kTextX;
    }

    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::black);
    const int p1 = pixelSizeOf(titleFont);
    const int p2 = pixelSizeOf(textFont);
    // A null user gives an empty first line. The other baselines do not move, because they depend
    // only on the font pixel sizes.
    drawLine(painter, titleFont, user != nullptr ? user->nickName : QString(), height + 60, textWidth);
    drawLine(painter, textFont, secondLine, height + 60 + p1 + 30, textWidth);
    drawLine(painter, textFont, thirdLine, height + 60 + p1 + p2 + 50, textWidth);
    // Painting is finished before the image is handed out.
    painter.end();
    return poster;
}
