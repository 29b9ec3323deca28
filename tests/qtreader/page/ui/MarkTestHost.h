#ifndef READCORE_TESTS_QTREADER_PAGE_UI_MARKTESTHOST_H
#define READCORE_TESTS_QTREADER_PAGE_UI_MARKTESTHOST_H

#include <cstdint>
#include <memory>
#include <string>

#include <QMap>
#include <QObject>
#include <QPoint>
#include <QSettings>

#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/TextStress.h"
#include "tests/support/RecordingReaderHandler.h"

class NoteDialogMap;

// Tells a test that a push of a mark has reported back to its receiver.
class PushWatcher : public QObject
{
    Q_OBJECT
signals:
    void pushed();
};

// The reading area as the selection menu and the note editor see it: a real reader configuration over an INI file
// in `folder`, a real theme, a highlight memory owning its marks through real TextStress overlays, and the mark
// roads of the reading area: into memory, then a real push to the note service (whatever address the test set),
// whose result goes to the receiver's result slot by name, as the reading area delivers it. Every other call is
// recorded as RecordingReaderHandler records it; user "7" is logged in.
class MarkTestHost : public RecordingReaderHandler
{
public:
    MarkTestHost(const QString& folder, const QString& styleKey);
    ~MarkTestHost() override;

    QPointer<TextStress> findTextStress(int64_t startNumber) override;
    void addTextStress(const QPointer<Stress>& stress) override;
    bool isExistStress(const QPointer<Stress>& stress) override;
    void removeStressFromMemory(int64_t startNumber) override;
    void saveStress(const QPointer<Stress>& stress, const char* slot, QObject* receiver) override;
    void updateStress(const QPointer<Stress>& stress, const char* slot, QObject* receiver) override;
    void deleteStress(int64_t startNumber, const char* slot, QObject* receiver) override;
    // Recorded as "placeForStress:<width>x<height>:<start>"; answers `placement`.
    QPoint placeForStress(int32_t width, int32_t height, const QPointer<Stress>& stress) override;
    // Recorded, then shown by `notes` when the test set one.
    void showNoteDialog(const QPointer<Stress>& stress) override;

    // A fresh selection's record (kind -1) of book 42, owned by the caller until it reaches the memory.
    static Stress* newMark(const std::string& text, int64_t startNumber);
    // A mark of `kind` already stored: in memory, owned by it.
    Stress* storedMark(const std::string& text, int64_t startNumber, int32_t kind);

    std::unique_ptr<QSettings> settings;
    std::unique_ptr<ConfigCoreService> config;
    QMap<qint64, TextStress*> memory;
    NoteDialogMap* notes = nullptr;
    PushWatcher watcher;
    int pushes = 0;

private:
    void push(const QPointer<Stress>& stress, bool update, const char* slot, QObject* receiver);
};

#endif // READCORE_TESTS_QTREADER_PAGE_UI_MARKTESTHOST_H
