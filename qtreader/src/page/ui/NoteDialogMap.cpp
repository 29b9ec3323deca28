/*
 * Keeps the note editors in a map from mark start number to QPointer, so an editor deleted
 * elsewhere reads as null instead of dangling. showNoteDialog reuses or creates the editor and
 * closes the others through hideOtherNoteDialogs. An editor's finished signal and closing by this
 * map both end in forget, which drops the entry and defers the deletion.
 */
#include "qtreader/src/page/ui/NoteDialogMap.h"

#include <limits>

#include <QObject>

#include "qtreader/src/page/ui/NoteUIService.h"

NoteDialogMap::NoteDialogMap(ReaderHandler* handler, CatalogService* catalogService, ConfigCoreService* config,
                             StressUIManager* stressManager, QWidget* area)
    : m_handler(handler)
    , m_catalogService(catalogService)
    , m_config(config)
    , m_stressManager(stressManager)
    , m_area(area)
{ }

NoteDialogMap::~NoteDialogMap()
{
    // Editors are deleted at once here; an entry whose editor is already gone deletes null.
    for (const QPointer<NoteUIService>& editor : qAsConst(m_editors)) {
        delete editor.data();
    }
}

NoteUIService* NoteDialogMap::editor(qint64 startNumber) const
{
    // A missing key and a deleted editor both give null.
    return m_editors.value(startNumber).data();
}

NoteUIService* NoteDialogMap::showNoteDialog(const QPointer<Stress>& stress)
{
    if (stress.isNull()) {
        return nullptr;
    }
    const qint64 key = stress->getStartNumber();
    NoteUIService* editor = m_editors.value(key).data();
    // A finished editor still in the map is replaced, not shown again.
    if (editor != nullptr && editor->isFinished()) {
        forget(key, editor);
        editor = nullptr;
    }
    if (editor == nullptr) {
        editor = new NoteUIService(m_handler, m_catalogService, m_config, m_stressManager, m_area);
        editor->initNoteDialog();
        // The editor is the connection's context, so the connection ends with it; forget gets the
        // start number the signal carries.
        QObject::connect(editor, &NoteUIService::finished, editor,
                         [this, editor](qint64 startNumber) { forget(startNumber, editor); });
        // The others close before the new editor enters the map, so the loop never meets it.
        hideOtherNoteDialogs(key);
        m_editors.insert(key, editor);
    } else {
        hideOtherNoteDialogs(key);
    }
    // An editor that is already showing is left as it is.
    if (!editor->isShowing()) {
        editor->showNoteDialog(stress);
    }
    return editor;
}

bool NoteDialogMap::hideNoteDialog()
{
    // keep is the smallest qint64, so only an editor stored under that key would be spared.
    return hideOtherNoteDialogs(std::numeric_limits<qint64>::min());
}

void NoteDialogMap::closeAll()
{
    hideOtherNoteDialogs(std::numeric_limits<qint64>::min(), true);
}

bool NoteDialogMap::hideOtherNoteDialogs(qint64 keep, bool pinnedToo)
{
    bool closed = false;
    // Keys are copied first because closing an editor may remove entries during the loop.
    const QList<qint64> keys = m_editors.keys();
    for (qint64 key : keys) {
        NoteUIService* editor = m_editors.value(key).data();
        if (key == keep || editor == nullptr || (editor->isLock() && !pinnedToo)) {
            continue;
        }
        // Closing may finish the editor, which forgets it.
        editor->closeNote();
        closed = true;
        // Forgotten here only if closing did not already forget it, so its entry is not removed
        // twice.
        if (m_editors.value(key) == editor) {
            forget(key, editor);
        }
    }
    return closed;
}

bool NoteDialogMap::isNoteDialogOpen(qint64 startNumber) const
{
    // True even when the stored editor was deleted, as long as its entry has not been forgotten.
    return m_editors.contains(startNumber);
}

bool NoteDialogMap::hasUnlockedPopup() const
{
    for (const QPointer<NoteUIService>& editor : m_editors) {
        if (editor != nullptr && !editor->isLock()) {
            return true;
        }
    }
    return false;
}

void NoteDialogMap::forget(qint64 startNumber, NoteUIService* editor)
{
    // The check leaves a newer editor stored under the same key in place.
    if (m_editors.value(startNumber) == editor) {
        m_editors.remove(startNumber);
    }
    // Later: the editor may be the sender of the signal being handled.
    editor->deleteLater();
}
