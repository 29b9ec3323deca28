#ifndef READCORE_QTREADER_SRC_PAGE_UI_READERMINDUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_READERMINDUISERVICE_H

#include <QObject>
#include <QPointer>

class MindBridge;
class MindReaderArea;
class QGridLayout;
class QWidget;
class ReaderHandler;
class ReaderMainWindow;

// The host of a read-only mind map (a book's contents or notes) in a reading area's left column. One view at a
// time: showing another map replaces the previous view. The view's close button reaches exitMind().
//
// Thread-safety: interface thread only.
// Ownership: the host widget belongs to the column it is put in, the view to the host; the bridge is borrowed
// from the panel that made it and outlives the view.
class ReaderMindUIService : public QObject
{
    Q_OBJECT
public:
    ReaderMindUIService(ReaderHandler* handler, ReaderMainWindow* mainWindow, QObject* parent = nullptr);
    ~ReaderMindUIService() override;

    // The host widget for the left column.
    QWidget* initMindUI();
    void showMind(MindBridge* bridge);
    // The view shown; null before the first map.
    QWidget* currentView() const;

public slots:
    void exit();

signals:
    void exitMind();

private:
    QGridLayout* m_grid = nullptr;
    ReaderMainWindow* const m_mainWindow; // borrowed
    ReaderHandler* const m_handler; // borrowed
    QPointer<MindReaderArea> m_view;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_READERMINDUISERVICE_H
