#ifndef READCORE_TESTS_VIDIVUVO_UI_RECORDINGREADERWINDOW_H
#define READCORE_TESTS_VIDIVUVO_UI_RECORDINGREADERWINDOW_H

#include <QList>
#include <QPointer>
#include <QString>

#include "VidivuVO/ui/ShelfReaderWindow.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/PageStyle.h"

// The reader window as the shelf page sees it, recording what the shelf asks of it. Every window made through
// install() is listed in made(), in order (null once deleted).
class RecordingReaderWindow : public ShelfReaderWindow
{
public:
    explicit RecordingReaderWindow(PageStyle* style)
        : initialStyle(style)
    { }

    void initTabWidget() override { ++tabWidgetBuilds; }
    void showReaderWindow() override { ++shows; }
    void openBook(FileEntity* item) override
    {
        opened << item;
        openedPaths << item->bookPath;
    }
    void closeBooks(const QList<FileEntity*>& items) override
    {
        // Read while the items still live: a book freed before its tab closed fails here under the sanitizer.
        for (const FileEntity* item : items) {
            closedIds << item->bookId;
        }
    }
    void followMainBookShelfTheme(PageStyle* style) override { themes << style; }

    // Makes every later reader window a recording one.
    static void install()
    {
        made().clear();
        setFactory([](MainWindowHandler*, AppConfigService*, PageStyle* style) {
            auto* window = new RecordingReaderWindow(style);
            made().append(window);
            return window;
        });
    }
    static void uninstall() { setFactory(nullptr); }
    static QList<QPointer<RecordingReaderWindow>>& made()
    {
        static QList<QPointer<RecordingReaderWindow>> windows;
        return windows;
    }

    PageStyle* const initialStyle;
    int tabWidgetBuilds = 0;
    int shows = 0;
    QList<QPointer<FileEntity>> opened;
    QList<QString> openedPaths;
    QList<qint64> closedIds;
    QList<PageStyle*> themes;
};

#endif // READCORE_TESTS_VIDIVUVO_UI_RECORDINGREADERWINDOW_H
