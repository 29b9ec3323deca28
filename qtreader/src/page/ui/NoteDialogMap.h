#ifndef READCORE_QTREADER_SRC_PAGE_UI_NOTEDIALOGMAP_H
#define READCORE_QTREADER_SRC_PAGE_UI_NOTEDIALOGMAP_H

#include <QMap>
#include <QPointer>
#include <QtGlobal>

#include "qtreader/src/service/text/Stress.h"

class CatalogService;
class ConfigCoreService;
class NoteUIService;
class QWidget;
class ReaderHandler;
class StressUIManager;

// The note editors of one reading area, at most one per mark start number. The reading area forwards its
// ReaderHandler::showNoteDialog, hideNoteDialog, isNoteDialogOpen and its part of hasUnlockedPopup here. Showing a
// mark's editor closes every other editor that is not pinned; an editor that finished (closed by a logged-in
// user, or deleted) leaves the map, so the next note on that mark gets a new editor.
//
// Thread-safety: interface thread only.
// Ownership: owns its editors; everything else is borrowed from the reading area and must outlive the map.
class NoteDialogMap
{
public:
    NoteDialogMap(ReaderHandler* handler, CatalogService* catalogService, ConfigCoreService* config,
                  StressUIManager* stressManager, QWidget* area);
    ~NoteDialogMap();
    NoteDialogMap(const NoteDialogMap&) = delete;
    NoteDialogMap& operator=(const NoteDialogMap&) = delete;

    // Shows the editor of the mark's start number (made and built on first use); the others that are not pinned
    // close. Returns the editor; null for a null mark.
    NoteUIService* showNoteDialog(const QPointer<Stress>& stress);
    // Closes every editor that is not pinned (saving changed notes); true when at least one was closed.
    bool hideNoteDialog();
    // Closes every editor, pinned ones too (saving changed notes): the book's tab is closing.
    void closeAll();
    // Whether the map holds an editor for that start number.
    bool isNoteDialogOpen(qint64 startNumber) const;
    // Whether an editor that is not pinned is in the map.
    bool hasUnlockedPopup() const;
    // The editor of a start number; null when none.
    NoteUIService* editor(qint64 startNumber) const;

private:
    // Closes the editors that are not pinned (every editor with `pinnedToo`), except the one of `keep`.
    bool hideOtherNoteDialogs(qint64 keep, bool pinnedToo = false);
    void forget(qint64 startNumber, NoteUIService* editor);

    ReaderHandler* const m_handler;
    CatalogService* const m_catalogService;
    ConfigCoreService* const m_config;
    StressUIManager* const m_stressManager;
    QWidget* const m_area;
    QMap<qint64, QPointer<NoteUIService>> m_editors;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_NOTEDIALOGMAP_H
