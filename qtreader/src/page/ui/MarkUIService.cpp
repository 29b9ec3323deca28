/*
 * Loads the reading resources on construction and builds the two bookmark markers on the first
 * initMark call only.
 */
#include "qtreader/src/page/ui/MarkUIService.h"

#include <memory>

#include <QLabel>
#include <QPixmap>

#include "qtreader/common/src/ui/Button.h"
#include "qtreader/common/src/ui/PixmapService.h"
#include "qtreader/src/service/text/ReadingResources.h"

MarkUIService::MarkUIService(ReaderHandler* reader, QWidget* area)
    : QObject(nullptr)
    , m_reader(reader)
    , m_area(area)
{
    Q_UNUSED(m_reader)
    initReadingResources();
}

void MarkUIService::initMark()
{
    // Later calls return here, so the markers are made once.
    if (m_leftMarker != nullptr) {
        return;
    }
    const QPixmap picture = PixmapService::loadPixmap(QStringLiteral(":/reader/reader/bookmark_selected.png"));
    // The unique_ptr frees the pair createIconLabelButton returns once its two pointers are copied
    // out.
    const auto make = [&](const QString& name, Button** marker, QLabel** label) {
        const std::unique_ptr<QPair<Button*, QLabel*>> pair(
            createIconLabelButton(picture.size(), name, QString(), m_area));
        *marker = pair->first;
        *label = pair->second;
        (*label)->setPixmap(picture);
        (*marker)->hide();
    };
    make(QStringLiteral("leftMarker"), &m_leftMarker, &m_leftLabel);
    make(QStringLiteral("rightMarker"), &m_rightMarker, &m_rightLabel);
}
