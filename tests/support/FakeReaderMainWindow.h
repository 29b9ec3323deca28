#ifndef READCORE_TESTS_SUPPORT_FAKEREADERMAINWINDOW_H
#define READCORE_TESTS_SUPPORT_FAKEREADERMAINWINDOW_H

#include <QEventLoop>
#include <QMap>
#include <QString>
#include <QStringList>

#include "qtreader/src/page/widget/ReaderMainWindow.h"

// A reader window for the tests of reading areas, panels and dialogs: folders below a storage folder the test
// chooses, a theme picked by key from the real theme table (none after setPageStyle(nullptr)), the reader settings
// the test hands it, application settings in plain fields, positions in maps, and a record of messages and
// loading-animation calls instead of dialogs.
//
// Interface thread only. The page styles come from the process-wide table and live for the process.
class FakeReaderMainWindow : public ReaderMainWindow
{
public:
    // `storage`: an existing folder (no trailing "/"); `styleKey`: "1" to "4".
    explicit FakeReaderMainWindow(const QString& storage, const QString& styleKey = QStringLiteral("2"));

    // Picks the current page style by key (without restyling anything).
    void useStyle(const QString& styleKey);

    void updateWindowStyle() override { ++windowStyleUpdates; }
    void changeReaderStyle() override { ++readerStyleChanges; }
    ConfigCoreService* configCoreService() override { return config; }
    PageStyle* pageStyle() override { return m_pageStyle; }
    void setPageStyle(PageStyle* style) override;
    int scrollBarWidth() override { return scrollWidth; }
    bool scrollBarIsShow() override { return scrollAlwaysShown; }
    QString fontFamily() override { return family; }
    QString storageFilePath(const QString& name) override { return m_storage + QStringLiteral("/") + name; }
    QString storageLocation() override { return m_storage; }
    QString bookImagePath() override { return m_storage + QStringLiteral("/reader/btp"); }
    QString audioPath() override { return m_storage + QStringLiteral("/reader/audio"); }
    QString bookDataPath() override { return m_storage + QStringLiteral("/reader/bd"); }
    void saveReadPosition(qint64 bookId, qint64 position) override;
    qint64 readPosition(qint64 bookId) override { return cloudPositions.value(bookId, 0); }
    qint64 localReadPosition(qint64 bookId) override { return localPositions.value(bookId, 0); }
    // With `modalLoading` the animation blocks as the real window's does: startLoading() runs an event loop until
    // stopLoading() (or, so a test of a load that never reports ends, until `modalLoadingLimitMs` passed, which
    // sets `loadingGaveUp`).
    void startLoading() override;
    void stopLoading() override;
    void showMessage(const QString& text) override { messages.append(text); }

    // The reader settings the window hands out; none until the test sets them.
    ConfigCoreService* config = nullptr;
    int scrollWidth = 8;
    bool scrollAlwaysShown = false;
    QString family = QStringLiteral("DejaVu Sans");
    QMap<qint64, qint64> cloudPositions;
    QMap<qint64, qint64> localPositions;
    QStringList messages;
    int windowStyleUpdates = 0;
    int readerStyleChanges = 0;
    int loadingStarts = 0;
    int loadingStops = 0;
    bool modalLoading = false;
    int modalLoadingLimitMs = 60000;
    bool loadingGaveUp = false;

private:
    const QString m_storage;
    PageStyle* m_pageStyle = nullptr;
    QEventLoop* m_loadingLoop = nullptr;
};

#endif // READCORE_TESTS_SUPPORT_FAKEREADERMAINWINDOW_H
