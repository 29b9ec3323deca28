#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_THEMESERVICE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_THEMESERVICE_H

#include <QMap>
#include <QObject>
#include <QString>

#include "qtreader/common/src/service/PageStyle.h"

// The four colour themes of the reading area, in one process-wide table keyed "1" to "4": "1" grey, "2" white
// with a green accent (the default and the fallback), "3" parchment, "4" night.
//
// The table is empty until initPageStyles() fills it once at start-up; afterwards it and its records never
// change. Any number of ThemeService objects may exist: they all share the one table.
// Thread-safety: fill on the interface thread before any other thread reads; afterwards readers on any thread
// need no lock.
// Ownership: the records belong to the table and live until the process ends; never free or change them.
class ThemeService : public QObject
{
    Q_OBJECT
public:
    explicit ThemeService(QObject* parent = nullptr);

    // Fills the table with the four themes when it is empty; a second call changes nothing.
    void initPageStyles();

    // The theme of `key` (exact, case-sensitive); a key the table lacks, the empty key included, gives theme
    // "2". Null only before the fill.
    PageStyle* pageStyle(QString key);

    // The process-wide table, iterated in key order "1" to "4".
    QMap<QString, PageStyle*>* pageStyleMap();
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_THEMESERVICE_H
