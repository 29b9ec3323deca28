#include "tests/qtreader/page/ui/MarkTestHost.h"

#include <QMetaMethod>

#include "qtreader/src/page/ui/NoteDialogMap.h"
#include "qtreader/src/service/bookservice/StressRealTimeSaveService.h"
#include "tests/qtreader/service/bookservice/NoteServer.h"

// config is handed settings.get(), so the settings must exist before it; the config is loaded and
// installed in the body.
MarkTestHost::MarkTestHost(const QString& folder, const QString& styleKey)
    : RecordingReaderHandler(nullptr, styleKey)
    , settings(std::make_unique<QSettings>(folder + QStringLiteral("/ReaderConfig.ini"), QSettings::IniFormat))
    , config(std::make_unique<ConfigCoreService>(QStringLiteral("7"), settings.get()))
{
    config->load();
    setConfig(config.get());
    user = QStringLiteral("7");
}

MarkTestHost::~MarkTestHost()
{
    // Deletes every TextStress still held in memory.
    qDeleteAll(memory);
}

QPointer<TextStress> MarkTestHost::findTextStress(int64_t startNumber)
{
    return memory.value(startNumber);
}

void MarkTestHost::addTextStress(const QPointer<Stress>& stress)
{
    // A null mark, or one whose start number is already held, is ignored and not recorded, so a
    // second save of the same mark adds nothing.
    if (stress.isNull() || memory.contains(stress->getStartNumber())) {
        return;
    }
    calls.append(QStringLiteral("addTextStress:") + QString::number(stress->getStartNumber()));
    memory.insert(stress->getStartNumber(), new TextStress(stress.data()));
}

bool MarkTestHost::isExistStress(const QPointer<Stress>& stress)
{
    return !stress.isNull() && memory.contains(stress->getStartNumber());
}

void MarkTestHost::removeStressFromMemory(int64_t startNumber)
{
    calls.append(QStringLiteral("removeStressFromMemory:") + QString::number(startNumber));
    // take removes and returns the entry, or a null pointer when there is none, so deleting an
    // unknown start number is harmless.
    delete memory.take(startNumber);
}

// Records the call, stores the mark, clears the selection and repaints, then pushes it as a new
// mark (update false).
void MarkTestHost::saveStress(const QPointer<Stress>& stress, const char* slot, QObject* receiver)
{
    RecordingReaderHandler::saveStress(stress, slot, receiver);
    addTextStress(stress);
    clearSelection();
    repaintReader();
    push(stress, false, slot, receiver);
}

void MarkTestHost::updateStress(const QPointer<Stress>& stress, const char* slot, QObject* receiver)
{
    RecordingReaderHandler::updateStress(stress, slot, receiver);
    push(stress, true, slot, receiver);
}

void MarkTestHost::deleteStress(int64_t startNumber, const char* slot, QObject* receiver)
{
    RecordingReaderHandler::deleteStress(startNumber, slot, receiver);
    // An unknown start number is recorded by the base but pushes nothing.
    TextStress* stored = memory.value(startNumber);
    if (stored == nullptr) {
        return;
    }
    stored->getStress()->deleted = 1;
    // The push runs before the removal because removing deletes the TextStress that holds this
    // mark.
    push(stored->getStress(), true, slot, receiver);
    removeStressFromMemory(startNumber);
}

QPoint MarkTestHost::placeForStress(int32_t width, int32_t height, const QPointer<Stress>& stress)
{
    // Records the request, e.g. "placeForStress:200x80:null", and returns whatever placement the
    // test preset.
    calls.append(QStringLiteral("placeForStress:%1x%2:%3")
                     .arg(width)
                     .arg(height)
                     .arg(stress.isNull() ? QStringLiteral("null") : QString::number(stress->getStartNumber())));
    return placement;
}

void MarkTestHost::showNoteDialog(const QPointer<Stress>& stress)
{
    RecordingReaderHandler::showNoteDialog(stress);
    // The note dialog map is optional; without one only the base's recording happens.
    if (notes != nullptr) {
        notes->showNoteDialog(stress);
    }
}

Stress* MarkTestHost::newMark(const std::string& text, int64_t startNumber)
{
    auto* mark = new Stress();
    mark->userId = "7";
    mark->bookId = "42";
    mark->content = text;
    mark->setStartNumber(startNumber);
    // The end is the start plus the text's byte length: "abc" at 100 ends at 103.
    mark->setEndNumber(startNumber + static_cast<int64_t>(text.size()));
    return mark;
}

Stress* MarkTestHost::storedMark(const std::string& text, int64_t startNumber, int32_t kind)
{
    Stress* mark = newMark(text, startNumber);
    // Files the mark straight into memory, with no recorded call and no push, to set up a mark as
    // if already saved.
    mark->stressType = kind;
    mark->background = "0";
    mark->catalogId = 1;
    memory.insert(startNumber, new TextStress(mark));
    return mark;
}

void MarkTestHost::push(const QPointer<Stress>& stress, bool update, const char* slot, QObject* receiver)
{
    if (stress.isNull()) {
        return;
    }
    // Counts every push started; a null mark returns before this and is not counted.
    ++pushes;
    auto* service = new StressRealTimeSaveService(stress.data(), update, config.get(), QStringLiteral("42"),
                                                  NoteServer::account());
    // The slot arrives as SLOT() writes it: a code digit, then the signature.
    const QByteArray signature = QMetaObject::normalizedSignature(slot != nullptr ? slot + 1 : "");
    // A QPointer lets a receiver destroyed before the service finishes be skipped instead of
    // called.
    QPointer<QObject> target = receiver;
    // The connection's context is watcher, so it is dropped if the watcher is gone before the
    // finish arrives.
    QObject::connect(service, &StressRealTimeSaveService::finish, &watcher,
                     [this, target, signature](const QPointer<Stress>& mark, bool ok, const QString& message) {
                         if (!target.isNull()) {
                             // The slot must take (Stress*, bool, QString); a signature the
                             // receiver does not have gives -1 and nothing is invoked, but pushed
                             // is still emitted.
                             const int index = target->metaObject()->indexOfSlot(signature.constData());
                             if (index >= 0) {
                                 target->metaObject()->method(index).invoke(target.data(), Qt::DirectConnection,
                                                                            Q_ARG(Stress*, mark.data()),
                                                                            Q_ARG(bool, ok), Q_ARG(QString, message));
                             }
                         }
                         emit watcher.pushed();
                     });
    service->save();
}
