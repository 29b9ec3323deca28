#ifndef READCORE_ENGINE_FORMATS_CLIENT_LOCALSERVICE_H
#define READCORE_ENGINE_FORMATS_CLIENT_LOCALSERVICE_H

#include <cstdint>
#include <optional>
#include <string>

#include "engine/foundation/text/ImageSize.h"

struct BookInfo;

// What the layout needs from the platform: text widths in the reader's fonts, and image sizes the engine cannot
// read itself. The reader side implements it; the engine makes one per pagination direction
// (ClientService::createLocalService) and keeps it while the book is open.
// Thread-safety: both pagination threads call their own objects at the same time; an implementation that
// shares platform resources between its objects must make that safe.
class LocalService
{
public:
    LocalService() = default;
    virtual ~LocalService() = default;
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // Decodes the image member `memberPath` of the archive `archivePath` of `book` (all UTF-8) and gives its
    // width and height in pixels; none when the image cannot be decoded.
    virtual std::optional<ImageSize> getImageSize(const BookInfo& book, const std::string& archivePath,
                                                  const std::string& memberPath)
        = 0;

    // The width in pixels of `text` (one character, UTF-8) at `fontSize` pixels in the CSS `fontFamily` (possibly
    // empty: the reader's default font), in the bold weight and the italic style when asked: the face the reader
    // paints the text in. `latinFace`: the character is set in the Latin partner of that family, not in the family
    // itself (ScriptFaceRule). Any value is used as it is. Every implementation keeps the same defaults.
    virtual int32_t measureText(int32_t fontSize, const std::string& text, const std::string& fontFamily,
                                bool bold = false, bool italic = false, bool latinFace = false)
        = 0;

    // The width of `text` (one character) when it follows `previous` (the character before it in the same run of
    // text, UTF-8, set in the same face) in the same font: the reader's side answers the advance of both less that of
    // `previous`, so that the font's kerning between the two is kept. By default the width of `text` alone (no
    // kerning).
    virtual int32_t measureTextAfter(int32_t fontSize, const std::string& previous, const std::string& text,
                                     const std::string& fontFamily, bool bold = false, bool italic = false,
                                     bool latinFace = false)
    {
        static_cast<void>(previous); // no kerning by default
        return measureText(fontSize, text, fontFamily, bold, italic, latinFace);
    }

    // Whether the reader side wants textAhead() now; asked for each piece of text paginated, so it must be cheap. By
    // default it never does.
    virtual bool wantsTextAhead() { return false; }
    // `text` (UTF-8, a piece of a paragraph) is about to be paginated at `fontSize` pixels in the CSS `fontFamily`,
    // bold and italic as asked: the reader side may get ready to draw it (while a book opens, the painting is idle).
    // Called only while wantsTextAhead(). By default nothing.
    virtual void textAhead(int32_t fontSize, const std::string& text, const std::string& fontFamily, bool bold,
                           bool italic)
    {
        static_cast<void>(fontSize);
        static_cast<void>(text);
        static_cast<void>(fontFamily);
        static_cast<void>(bold);
        static_cast<void>(italic);
    }

    // Not called by the engine; the reader side answers 20.
    virtual int32_t reserved3() = 0;
    // Not called by the engine; the reader side answers false.
    virtual bool reserved4(const std::string& first, const std::string& second) = 0;

    // True while both directions use the services at once, false for a forward pass alone.
    virtual void setMultiThreadMode(bool on) = 0;
};

#endif // READCORE_ENGINE_FORMATS_CLIENT_LOCALSERVICE_H
