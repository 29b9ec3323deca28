#ifndef READCORE_QTREADER_COMMON_SRC_UI_SVGPICTURE_H
#define READCORE_QTREADER_COMMON_SRC_UI_SVGPICTURE_H

#include <functional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Draws the SVG drawings of books into pictures: a drawing document, or the first drawing set in an XHTML page
// (a cover page that draws its cover).
//
// A drawing reads nothing on its own: a picture it draws from a file (by href or XLink href) is handed over only
// when the caller's resolver gives its bytes, and is left out otherwise, so that no reference reaches the disk or
// the network. Pictures are bounded to kMaxPixels whatever size a drawing asks for, and so is each picture a drawing
// shows (the pictures of one drawing together to four times as many): one beyond the bound is left out.
// Thread-safety: stateless; may run on any thread (it makes QImages only).
class SvgPicture
{
public:
    // The most pixels one drawn picture takes: a drawing that asks for 20000 by 20000 pixels is drawn smaller, its
    // proportions kept.
    static constexpr qint64 kMaxPixels = 4096 * 4096;
    // The most bytes a compressed drawing (an .svgz) is unpacked to, and a picture inline in a drawing decodes to.
    static constexpr int kMaxUnpackedBytes = 64 * 1024 * 1024;

    // The bytes of the picture a drawing names by `reference` (as written, not decoded), or empty to leave it out.
    using PictureResolver = std::function<QByteArray(const QString& reference)>;

    // The first svg element of `document` (the document's root, or one set in a page) as a drawing of its own,
    // its pictures' references handed to `resolver` (a base64 data URL is decoded instead); each picture is kept
    // only when it can be read and is within the bounds of pixels (a drawing shown as a picture is cleaned alike,
    // without the resolver), others are left out. A compressed document (an .svgz) is unpacked first; the pictures
    // of a drawing take at most kMaxUnpackedBytes together (a compressed drawing among them counted unpacked), those
    // beyond are left out. Empty when the document is not well-formed XML, holds no drawing, is not XML at all or
    // unpacks to more than kMaxUnpackedBytes; *error then says why, where `error` is not null.
    static QByteArray drawingOf(const QByteArray& document, const PictureResolver& resolver = PictureResolver(),
                                QString* error = nullptr);
    // `drawing` (from drawingOf()) drawn at `size` on a transparent background, bounded to kMaxPixels in its
    // proportions; its view box is fitted into that size as its preserveAspectRatio asks (kept in proportion and
    // placed in the middle by default). A null image when the size is empty or the drawing cannot be read; *error then
    // says why, where `error` is not null.
    static QImage render(const QByteArray& drawing, const QSize& size, QString* error = nullptr);
    // The size a drawing gives itself: its width and height, else its view box's (rounded, at least one pixel);
    // invalid when it gives none or cannot be read.
    static QSize declaredSize(const QByteArray& drawing);
    // The size a drawing is shown at within `bounds`: the size it gives itself (its width and height, else its view
    // box's) scaled up or down to fit `bounds`, its proportions kept; `bounds` itself when it gives none or cannot
    // be read.
    static QSize fittedSize(const QByteArray& drawing, const QSize& bounds);
    // `size` scaled down to kMaxPixels in its proportions (at least one pixel a side) where it holds more; `size`
    // itself otherwise. Any picture decoded or drawn is bounded by it.
    static QSize bounded(const QSize& size);
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_SVGPICTURE_H
