#ifndef READCORE_QTREADER_SRC_PAGE_UI_MARKUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_MARKUISERVICE_H

#include <QObject>

class Button;
class QLabel;
class QWidget;
class ReaderHandler;

// The two bookmark markers of a reading area (left and right page), prepared hidden with the bookmark picture;
// showing and placing them is left to their users.
//
// Thread-safety: interface thread only.
// Ownership: the markers are children of the reading-area widget; the handler and the widget are borrowed and
// outlive the service.
class MarkUIService : public QObject
{
    Q_OBJECT
public:
    MarkUIService(ReaderHandler* reader, QWidget* area);

    // Makes both markers at the picture's size, with the picture in their labels, hidden.
    void initMark();

    Button* leftMarker() const { return m_leftMarker; }
    Button* rightMarker() const { return m_rightMarker; }
    QLabel* leftLabel() const { return m_leftLabel; }
    QLabel* rightLabel() const { return m_rightLabel; }

private:
    ReaderHandler* const m_reader;
    QWidget* const m_area;
    Button* m_leftMarker = nullptr;
    Button* m_rightMarker = nullptr;
    QLabel* m_leftLabel = nullptr;
    QLabel* m_rightLabel = nullptr;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_MARKUISERVICE_H
