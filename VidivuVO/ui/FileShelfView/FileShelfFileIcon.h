#ifndef READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILEICON_H
#define READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILEICON_H

#include <memory>

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

class FileEntity;

// What one icon is made of, copied from its shelf item on the interface thread: the worker that composes the
// icon never touches the item. Two equal recipes give the same icon.
struct ShelfIconRecipe
{
    qint64 bookId = 0;
    int fileType = 0;
    // The item's cover file relative to the storage folder; the worker checks that it exists.
    QString coverPath;
    int isUpLoad = 0;
    int isDownLoad = 0;
    bool selected = false;
    bool batchMode = false;

    // The item's fields as the icon shows them. Interface thread (the item belongs to the library).
    static ShelfIconRecipe of(const FileEntity& item, bool batchMode);
    bool operator==(const ShelfIconRecipe& other) const;
    bool operator!=(const ShelfIconRecipe& other) const { return !(*this == other); }
};

// The fixed pieces of every icon, rendered once on the interface thread (pictures of the resources, the suffix
// labels in the configured font) and then shared read-only with the workers.
struct ShelfIconParts
{
    // A suffix label in white, 10-pixel font; `ascent` is its baseline's distance from the image's top.
    struct Label
    {
        QImage image;
        int ascent = 0;
    };

    QString fontFamily;
    // Default covers by name ("epub", "txt", "pdf", "docx", "mind"), scaled to the cover size.
    QHash<QString, QImage> covers;
    // ".epub", ".txt", ".pdf", ".docx", ".mind".
    QHash<QString, Label> labels;
    // Transfer badges: 34 x 34 backgrounds and 18 x 18 glyphs for "upload", "un_upload" and "download".
    QHash<QString, QImage> badgeBackgrounds;
    QHash<QString, QImage> badgeGlyphs;
    // 16 x 16 batch marks.
    QImage deleteMark;
    QImage selectedMark;
    QImage unselectedMark;

    // Renders every piece with labels in `fontFamily`. Interface thread (fonts and pictures of the resources).
    static std::shared_ptr<const ShelfIconParts> make(const QString& fontFamily);
};

// Composes one item's icon: a 150 x 280 picture with the cover at ((150 - cover width) / 2, 8), the suffix label
// on the cover's bottom right, the transfer badge on its top left and, in batch mode, the delete mark at (134, 0)
// and the select mark at (123, 173). Made for one icon; any thread (pictures only, no toolkit pixmaps or fonts).
class FileShelfFileIcon : public QObject
{
    Q_OBJECT
public:
    // The cover picture and its suffix label (null for none).
    struct Cover
    {
        QImage image;
        const ShelfIconParts::Label* label = nullptr;
    };

    explicit FileShelfFileIcon(const ShelfIconParts& parts);
    Q_DISABLE_COPY(FileShelfFileIcon)

    // The icon of the item described by `recipe`.
    QImage makeIcon(const ShelfIconRecipe& recipe);
    // By file type: 4 the mind-map cover with ".mind"; 2 (font) the document cover without label; any other
    // type whose cover file exists below the storage folder and can be read that file, without label; then 5
    // EPUB, 6 TXT, 20 Word and 7 PDF their default covers with ".epub", ".txt", ".docx", ".pdf"; any other type
    // the document cover without label. Covers are scaled to 134 x 184 ignoring their aspect ratio, smoothly.
    Cover coverFor(const ShelfIconRecipe& recipe) const;

private:
    const ShelfIconParts& m_parts;
    QImage m_canvas;
};

#endif // READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILEICON_H
