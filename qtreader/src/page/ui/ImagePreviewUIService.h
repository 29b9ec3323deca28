#ifndef READCORE_QTREADER_SRC_PAGE_UI_IMAGEPREVIEWUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_IMAGEPREVIEWUISERVICE_H

#include <functional>
#include <memory>
#include <vector>

#include <QMap>
#include <QPixmap>
#include <QWidget>
#include <QtGlobal>

class AbstractReadPaintService;
class ImageOperService;
class ParseFinishData;
class QLabel;
class QMessageBox;
class QScrollArea;
class QWheelEvent;
class ReaderHandler;
class SvgWidget;

// The full-size picture viewer of a reading area: a dark overlay over the whole area showing one picture of the
// book, with previous/next through all the book's pictures (also the wheel: up shows the previous one, down the
// next, one step per 120 units), zoom, a quarter turn left, actual size and copy, and a close button.
//
// Pictures are known by their key, block * 100000 + image number, which is also how imageMap and the parse
// results' list of pictures know them.
//
// Thread-safety: interface thread only. Ownership: a child of the reading area; the parse results, the read
// service, the reading area and the image map are borrowed and must outlive the viewer.
class ImagePreviewUIService : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kToolbarHeight = 50;
    // Runs a modal box; the default runs exec().
    using MessageBoxRunner = std::function<void(QMessageBox* box)>;

    ImagePreviewUIService(ParseFinishData* parseData, AbstractReadPaintService* readService,
                          const QMap<qint64, int>* imageMap, ReaderHandler* reader, QWidget* parent);
    ~ImagePreviewUIService() override;
    Q_DISABLE_COPY(ImagePreviewUIService)

    // Loads the picture of key `number` (a null picture when it cannot be found or read) and fits it into the
    // area.
    void loadImage(qint64 number);
    // Shows the working copy and the viewer.
    void showImage();
    void setMessageBoxRunner(MessageBoxRunner runner) { m_runMessageBox = std::move(runner); }

    qint64 currentNumber() const { return m_currentNumber; }
    const QPixmap& sourcePixmap() const { return m_sourcePixmap; }
    // The picture as shown (zoom and rotation applied) and its size; null before a picture loaded.
    QPixmap shownPixmap() const;
    QSize shownSize() const;
    int rotation() const;

signals:
    void closeImagePreView();

public slots:
    void lastActionTriggered();
    void nextActionTriggered();
    void toLeftActionTriggered();
    void toRightActionTriggered();
    void toEnlargeActionTriggered();
    void toLessenActionTriggered();
    void copyImage();
    void toInitStatus();
    void closePreView();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Runs `operation` on the working copy and shows the result; the "Error" box when no picture is loaded.
    void transform(const std::function<void(ImageOperService*)>& operation);
    void showOther(qint64 number);
    SvgWidget* makeIcon(const QString& file, QWidget* parent);
    void wheelSteps(int delta);

    ParseFinishData* const m_parseData;
    AbstractReadPaintService* const m_readService;
    ReaderHandler* const m_reader;
    const QMap<qint64, int>* const m_imageMap;
    std::vector<qint64> m_imageList;
    qint64 m_currentNumber = -1;
    QPixmap m_sourcePixmap;
    std::unique_ptr<ImageOperService> m_imageOper;
    int m_lastWheelDelta = 0;
    MessageBoxRunner m_runMessageBox;

    QScrollArea* m_scrollArea = nullptr;
    QLabel* m_label = nullptr;
    SvgWidget* m_closeIcon = nullptr;
    QWidget* m_toolbar = nullptr;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_IMAGEPREVIEWUISERVICE_H
