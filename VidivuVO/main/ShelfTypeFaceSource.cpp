/*
 * Lets the reader's word settings list the shelf's type faces. install() registers a maker, so
 * each request creates a source for one user id and pool. load() starts the user type-face
 * service, its finish signal is relayed as finish, and typeFaces() then converts the loaded list
 * into name and family pairs.
 */
#include "VidivuVO/main/ShelfTypeFaceSource.h"

#include "VidivuVO/service/TypeFace.h"
#include "qtreader/src/page/ui/WordSettingUIService.h"

ShelfTypeFaceSource::ShelfTypeFaceSource(const QString& userId, QThreadPool* pool)
    : m_service(userId, pool)
{
    connect(&m_service, &UserTypeFaceService::finish, this, &TypeFaceSource::finish);
}

void ShelfTypeFaceSource::load()
{
    m_service.loadTypeFaces();
}

QList<TypeFaceEntry> ShelfTypeFaceSource::typeFaces() const
{
    QList<TypeFaceEntry> entries;
    for (const TypeFace* face : typeFaceList()) {
        entries.append({face->name, face->family});
    }
    return entries;
}

void ShelfTypeFaceSource::install()
{
    WordSettingUIService::setTypeFaceSourceMaker(
        [](const QString& userId, QThreadPool* pool) { return std::make_unique<ShelfTypeFaceSource>(userId, pool); });
}
