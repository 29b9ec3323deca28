#ifndef READCORE_VIDIVUVO_MAIN_SHELFTYPEFACESOURCE_H
#define READCORE_VIDIVUVO_MAIN_SHELFTYPEFACESOURCE_H

#include "VidivuVO/service/UserTypeFaceService.h"
#include "qtreader/src/page/ui/TypeFaceSource.h"

// The reading settings panel's typeface list from the shelf's typeface service: the user's font files, the bundled
// and the system typefaces, as the shelf's settings page shows them. install() makes every panel use it.
//
// Thread-safety: interface thread only. Ownership: the panel owns the source; the pool is the panel's.
class ShelfTypeFaceSource : public TypeFaceSource
{
    Q_OBJECT
public:
    ShelfTypeFaceSource(const QString& userId, QThreadPool* pool);

    void load() override;
    QList<TypeFaceEntry> typeFaces() const override;

    static void install();

private:
    UserTypeFaceService m_service;
};

#endif // READCORE_VIDIVUVO_MAIN_SHELFTYPEFACESOURCE_H
