#ifndef READCORE_VIDIVUVO_MAIN_READERWINDOWSHELFADAPTER_H
#define READCORE_VIDIVUVO_MAIN_READERWINDOWSHELFADAPTER_H

#include <QPointer>

#include "VidivuVO/ui/ShelfReaderWindow.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/src/page/ReaderWindow.h"
#include "qtreader/src/page/widget/ReaderWindowHandler.h"

// The reader window as the shelf sees it: makes a ReaderWindow for the shelf's controller, forwards the shelf's
// calls to it and passes its signals back; towards the reader window it stands for the controller.
//
// Thread-safety: interface thread only.
// Ownership: the reader window deletes itself when it closes; a window still open when the adapter goes is deleted
// with it. The controller and the application settings are borrowed and outlive the adapter.
class ReaderWindowShelfAdapter : public ShelfReaderWindow, public ReaderWindowHandler
{
    Q_OBJECT
public:
    ReaderWindowShelfAdapter(MainWindowHandler* controller, AppConfigService* appConfig, PageStyle* style);
    ~ReaderWindowShelfAdapter() override;

    // Makes the shelf open books in reader windows; run at start-up before the main window is built.
    static void install();

    ReaderWindow* window() const { return m_window; }

    void initTabWidget() override;
    void showReaderWindow() override;
    void openBook(FileEntity* item) override;
    void closeBooks(const QList<FileEntity*>& items) override;
    void followMainBookShelfTheme(PageStyle* style) override;

    // ReaderWindowHandler, answered by the controller.
    User* currentUser() const override;
    AppConfigService* appConfig() const override;
    PageStyle* currentPageStyle() const override;
    qint64 readPosition(qint64 bookId) const override;
    qint64 localReadPosition(qint64 bookId) const override;
    void saveReadPosition(qint64 bookId, qint64 position) override;
    void saveLocalReadPosition(qint64 bookId, qint64 position) override;
    QList<FileEntity*>* recentReadList() override;

private:
    MainWindowHandler* const m_controller;
    AppConfigService* const m_appConfig;
    QPointer<ReaderWindow> m_window;
};

#endif // READCORE_VIDIVUVO_MAIN_READERWINDOWSHELFADAPTER_H
