#ifndef READCORE_QTREADER_SRC_PAGE_UI_IMAGESELECTMENUUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_IMAGESELECTMENUUISERVICE_H

#include <memory>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>

class ElementArea;
class PopupCloseService;
class QDialog;
class QPushButton;
class QWidget;
class ReaderHandler;
class Stress;

// The small menu at a picture of the page: "ImageNote", "CopyImage" and "deleteNote". It is a frameless,
// parentless dialog placed at the reading-area point mapped to the screen; it registers as close type 1 with the
// area's popup closer, so the area's next popup sweep hides it. "CopyImage", "deleteNote" and Escape close it
// through that sweep, so that its registration goes with it.
//
// Thread-safety: interface thread only. Ownership: lives as long as the reading area; owns its dialog and the
// note record "ImageNote" creates for a picture shown without one (freed when replaced; saved nowhere). The
// reading area, its popup closer and the element and note of a showing are borrowed.
class ImageSelectMenuUIService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMenuWidth = 190;
    static constexpr int kMenuHeight = 40;

    ImageSelectMenuUIService(ReaderHandler* reader, PopupCloseService* popupCloser, QWidget* parentWidget,
                             QObject* parent = nullptr);
    ~ImageSelectMenuUIService() override;
    Q_DISABLE_COPY(ImageSelectMenuUIService)

    // Shows the menu for the picture at `element` (its note `note`, or null) at (x, y) of the reading area.
    void showImageMenu(ElementArea* element, Stress* note, int x, int y);
    // Closes the dialog (when there is one) and repaints the reading area.
    void hideMenu();

    // The point of the reading area the menu was placed at, and the dialog (null before the first showing).
    QPoint menuPoint() const { return m_point; }
    QDialog* dialog() const { return m_dialog; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    Stress* note() const { return m_note; }

public slots:
    void imageHandler();

private:
    void buildDialog();
    // After an entry that is done with the picture: the menu goes with every other open popup.
    void closeThroughSweep();

    ReaderHandler* const m_reader;
    PopupCloseService* const m_popupCloser;
    const QPointer<QWidget> m_parentWidget;
    QDialog* m_dialog = nullptr;
    QWidget* m_inner = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPointer<ElementArea> m_element;
    QPointer<Stress> m_note;
    std::unique_ptr<Stress> m_ownNote;
    QPoint m_point;
    QSize m_menuSize {kMenuWidth, kMenuHeight};
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_IMAGESELECTMENUUISERVICE_H
