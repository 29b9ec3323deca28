#ifndef READCORE_QTREADER_SRC_PAGE_READERTAB_H
#define READCORE_QTREADER_SRC_PAGE_READERTAB_H

class FileEntity;
class QWidget;
class ReaderArea;

// One open tab of the reader window: the shelf item, the tab page and the reading area inside it.
//
// Ownership: the window owns the record; the page belongs to the tab widget (the area is a child of it); the
// item is the library's.
struct ReaderTab
{
    FileEntity* file = nullptr;
    QWidget* container = nullptr;
    // Null when the item's type has no reading area.
    ReaderArea* area = nullptr;
};

#endif // READCORE_QTREADER_SRC_PAGE_READERTAB_H
