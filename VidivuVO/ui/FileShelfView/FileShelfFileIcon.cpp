/*
 * Builds a shelf icon in two stages. ShelfIconParts::make renders the shared pieces once: default
 * covers, suffix labels, transfer badges and batch marks. ShelfIconRecipe::of copies only the
 * FileEntity fields that the icon depends on. A FileShelfFileIcon keeps a reference to the parts
 * and one canvas of the item size; makeIcon clears that canvas, picks the cover through coverFor,
 * then paints cover, label, badge and marks in that order. The parts must outlive every icon built
 * from them, because both m_parts and each Cover's label point into them.
 */
#include "VidivuVO/ui/FileShelfView/FileShelfFileIcon.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include "VidivuVO/service/Library.h"
#include "VidivuVO/ui/FileShelfView/FileConst.h"
#include "qtreader/common/src/service/FileEntity.h"

namespace {

// Resource names are appended straight to this prefix, so the trailing slash is what separates
// folder and file.
const QString kPrefix = QStringLiteral(":/newbookshelf/newbookshelf/");
const int kLabelPixelSize = 10;
const int kLabelRightInset = 5;
const QSize kBadgeBackgroundSize(34, 34);
const QSize kBadgeGlyphSize(18, 18);
const QSize kMarkSize(16, 16);
// Both marks are canvas coordinates, fixed whatever the cover's size or position.
const QPoint kDeleteMarkAt(134, 0);
const QPoint kSelectMarkAt(123, 173);

QImage transparentImage(const QSize& size)
{
    // A QImage made this way holds uninitialised pixels, so the fill is needed before anything is
    // drawn on it.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage renderSvg(const QString& name, const QSize& size)
{
    QImage image = transparentImage(size);
    QSvgRenderer renderer(kPrefix + name);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // With no target rectangle the renderer stretches the SVG over the whole image, so `size`
    // alone decides the picture's size.
    renderer.render(&painter);
    return image;
}

QImage scaledCover(const QImage& image)
{
    // A null picture is returned unchanged; makeIcon then centres a zero-width cover and draws
    // nothing for it.
    if (image.isNull()) {
        return image;
    }
    // The aspect ratio is ignored, so a 600 x 600 picture is squeezed to exactly kCoverWidth x
    // kCoverHeight.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(FileConst::kCoverWidth, FileConst::kCoverHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

ShelfIconParts::Label renderLabel(const QString& text, const QString& fontFamily)
{
    QFont font(fontFamily);
    font.setPixelSize(kLabelPixelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetrics metrics(font);
    ShelfIconParts::Label label;
    label.ascent = metrics.ascent();
    // The width has one spare column for the last glyph's antialiased edge, and the height covers
    // ascent plus descent.
    label.image = transparentImage(QSize(metrics.horizontalAdvance(text) + 1, metrics.ascent() + metrics.descent()));
    QPainter painter(&label.image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Drawing at y = ascent puts the baseline `ascent` pixels below the image's top, which
    // makeIcon relies on to place the label.
    painter.drawText(0, label.ascent, text);
    return label;
}

// The badge for the item's copies: "upload" local only, "un_upload" neither, "download" cloud only; else none.
QString badgeOf(const ShelfIconRecipe& recipe)
{
    if (recipe.isDownLoad == 1 && recipe.isUpLoad == 0) {
        return QStringLiteral("upload");
    }
    if (recipe.isDownLoad == 0 && recipe.isUpLoad == 0) {
        return QStringLiteral("un_upload");
    }
    if (recipe.isDownLoad == 0 && recipe.isUpLoad >= 1) {
        return QStringLiteral("download");
    }
    // Any other pair gives an empty name, and then makeIcon draws no badge. Examples are
    // isDownLoad 1 with isUpLoad 1, or isDownLoad 2.
    return QString();
}

} // namespace

ShelfIconRecipe ShelfIconRecipe::of(const FileEntity& item, bool batchMode)
{
    // Every field is copied by value, so composing the icon later never reads the FileEntity
    // itself.
    ShelfIconRecipe recipe;
    recipe.bookId = item.bookId;
    recipe.fileType = item.fileType;
    recipe.coverPath = item.coverPath;
    recipe.isUpLoad = item.isUpLoad;
    recipe.isDownLoad = item.isDownLoad;
    recipe.selected = item.selected;
    recipe.batchMode = batchMode;
    return recipe;
}

bool ShelfIconRecipe::operator==(const ShelfIconRecipe& other) const
{
    // bookId takes part too, so two items that look the same still give unequal recipes.
    return bookId == other.bookId && fileType == other.fileType && coverPath == other.coverPath
        && isUpLoad == other.isUpLoad && isDownLoad == other.isDownLoad && selected == other.selected
        && batchMode == other.batchMode;
}

std::shared_ptr<const ShelfIconParts> ShelfIconParts::make(const QString& fontFamily)
{
    auto parts = std::make_shared<ShelfIconParts>();
    parts->fontFamily = fontFamily;
    // Covers are keyed by the bare name and labels by the dotted suffix; coverFor's `standard`
    // lambda depends on both keyings.
    for (const char* name : {"epub", "txt", "pdf", "docx", "mind"}) {
        const QString key = QString::fromLatin1(name);
        parts->covers.insert(
            key, scaledCover(QImage(kPrefix + QStringLiteral("default_cover_") + key + QStringLiteral(".jpg"))));
        parts->labels.insert(QLatin1Char('.') + key, renderLabel(QLatin1Char('.') + key, fontFamily));
    }
    const QString upload = QStringLiteral("upload");
    const QString unUpload = QStringLiteral("un_upload");
    const QString download = QStringLiteral("download");
    parts->badgeBackgrounds.insert(upload, renderSvg(QStringLiteral("upload_background.svg"), kBadgeBackgroundSize));
    parts->badgeGlyphs.insert(upload, renderSvg(QStringLiteral("upload_button.svg"), kBadgeGlyphSize));
    parts->badgeBackgrounds.insert(unUpload,
                                   renderSvg(QStringLiteral("un_upload_background.svg"), kBadgeBackgroundSize));
    parts->badgeGlyphs.insert(unUpload, renderSvg(QStringLiteral("un_upload.svg"), kBadgeGlyphSize));
    parts->badgeBackgrounds.insert(download,
                                   renderSvg(QStringLiteral("download_background.svg"), kBadgeBackgroundSize));
    parts->badgeGlyphs.insert(download, renderSvg(QStringLiteral("download_button.svg"), kBadgeGlyphSize));
    parts->deleteMark = renderSvg(QStringLiteral("delete_book.svg"), kMarkSize);
    parts->selectedMark = renderSvg(QStringLiteral("multi_selected.svg"), kMarkSize);
    parts->unselectedMark = renderSvg(QStringLiteral("multi_unselect.svg"), kMarkSize);
    // It is returned as a pointer to const, so the parts cannot be changed once they are shared.
    return parts;
}

FileShelfFileIcon::FileShelfFileIcon(const ShelfIconParts& parts)
    : m_parts(parts)
    , m_canvas(transparentImage(FileConst::itemSize()))
{ }

FileShelfFileIcon::Cover FileShelfFileIcon::coverFor(const ShelfIconRecipe& recipe) const
{
    // A name missing from covers gives a null picture through value(). The label pointer stays
    // valid while the parts are alive and unchanged.
    const auto standard = [this](const char* name, bool labelled) {
        const QString key = QString::fromLatin1(name);
        Cover cover;
        cover.image = m_parts.covers.value(key);
        if (labelled) {
            auto found = m_parts.labels.constFind(QLatin1Char('.') + key);
            cover.label = found != m_parts.labels.constEnd() ? &found.value() : nullptr;
        }
        return cover;
    };
    // Types 4 and 2 are decided before the cover file is looked at, so their coverPath is never
    // read.
    switch (recipe.fileType) {
    case 4:
        return standard("mind", true);
    case 2:
        return standard("docx", false);
    default:
        break;
    }
    if (!recipe.coverPath.isEmpty()) {
        // userFilePath() refuses a cover path that leaves the storage folder.
        const QString file = userFilePath(recipe.coverPath);
        // An empty result means the path was refused, and a refused path is handled like a missing
        // file.
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            QImageReader reader(file);
            reader.setAutoTransform(true);
            // When the header cannot be read the size is invalid, the test below fails and the
            // picture is decoded at full size.
            const QSize size = reader.size();
            // Decoding at the cover size is much cheaper for large pictures; the result is scaled the same way.
            if (size.width() > 2 * FileConst::kCoverWidth && size.height() > 2 * FileConst::kCoverHeight) {
                // Both sides must exceed twice the cover size. For a 134 x 184 cover, a 1000 x
                // 1500 picture decodes at 268 x 368 and is then halved; a 2000 x 300 strip is
                // decoded whole.
                reader.setScaledSize(QSize(2 * FileConst::kCoverWidth, 2 * FileConst::kCoverHeight));
            }
            const QImage image = reader.read();
            if (!image.isNull()) {
                Cover cover;
                cover.image = scaledCover(image);
                return cover;
            }
            // A cover file that cannot be read must not leave the item blank: the type's own cover follows.
        }
    }
    // Types 20 and the default both use the docx cover, but only type 20 gets the ".docx" label.
    switch (recipe.fileType) {
    case 5:
        return standard("epub", true);
    case 6:
        return standard("txt", true);
    case 20:
        return standard("docx", true);
    case 7:
        return standard("pdf", true);
    default:
        return standard("docx", false);
    }
}

QImage FileShelfFileIcon::makeIcon(const ShelfIconRecipe& recipe)
{
    // The canvas still holds the previous icon, so without this fill its marks and badge would
    // show through.
    m_canvas.fill(Qt::transparent);
    const Cover cover = coverFor(recipe);
    const int coverWidth = cover.image.width();
    const int coverHeight = cover.image.height();
    // The cover is centred horizontally. A null cover has width 0, which puts the point at half
    // the item width.
    const QPoint coverAt((FileConst::kItemWidth - coverWidth) / 2, FileConst::kCoverTop);
    {
        QPainter painter(&m_canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(coverAt, cover.image);
        if (cover.label != nullptr) {
            // Baseline at y = cover height, right end 5 px left of the cover's right edge.
            const int right = coverAt.x() + coverWidth - kLabelRightInset;
            // The y value is a canvas coordinate, not an offset from the cover's top. Subtracting
            // the ascent puts the label's baseline at that y.
            painter.drawImage(QPoint(right - cover.label->image.width(), coverHeight - cover.label->ascent),
                              cover.label->image);
        }
        const QString badge = badgeOf(recipe);
        if (!badge.isEmpty()) {
            // The badge background sits at the cover's top-left corner, and its glyph is offset
            // one pixel right and down.
            painter.drawImage(coverAt, m_parts.badgeBackgrounds.value(badge));
            painter.drawImage(coverAt + QPoint(1, 1), m_parts.badgeGlyphs.value(badge));
        }
        // The marks are painted last so that they lie above the cover and the badge.
        if (recipe.batchMode) {
            painter.drawImage(kDeleteMarkAt, m_parts.deleteMark);
            painter.drawImage(kSelectMarkAt, recipe.selected ? m_parts.selectedMark : m_parts.unselectedMark);
        }
    }
    if (m_canvas.size() == FileConst::itemSize()) {
        // The deep copy shares no data with the canvas, so the next makeIcon call cannot alter a
        // picture already handed out.
        return m_canvas.copy();
    }
    return m_canvas.scaled(FileConst::itemSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
