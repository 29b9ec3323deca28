#ifndef READCORE_QTREADER_SRC_PAGE_UI_TYPEFACESOURCE_H
#define READCORE_QTREADER_SRC_PAGE_UI_TYPEFACESOURCE_H

#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QString>

class QThreadPool;

// One typeface the reading settings offer: the text shown and the font family it stands for.
struct TypeFaceEntry
{
    QString name;
    QString family;
};

// Where the reading settings panel gets its typeface list from. The list is gathered by the shelf (the user's font
// files, the bundled and the system typefaces), which the reader does not link; the shelf installs a maker with
// WordSettingUIService::setTypeFaceSourceMaker. load() starts gathering; every finished gathering emits finish()
// on the interface thread, after which typeFaces() answers the new list.
//
// Thread-safety: interface thread only. Ownership: the panel owns the source it was given.
class TypeFaceSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void load() = 0;
    // The typefaces in the order they are offered (the default typeface is not among them).
    virtual QList<TypeFaceEntry> typeFaces() const = 0;

signals:
    void finish();
};

// Makes the source for a panel of the user `userId`, gathering on `pool` (the reading area's pool).
using TypeFaceSourceMaker = std::function<std::unique_ptr<TypeFaceSource>(const QString& userId, QThreadPool* pool)>;

#endif // READCORE_QTREADER_SRC_PAGE_UI_TYPEFACESOURCE_H
