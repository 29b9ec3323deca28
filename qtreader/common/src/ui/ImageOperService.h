#ifndef READCORE_QTREADER_COMMON_SRC_UI_IMAGEOPERSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_UI_IMAGEOPERSERVICE_H

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>

// The zoom and rotation state of the picture preview. Every transforming operation starts again from the
// source picture, so repeated zooming loses no quality: the source is scaled (fast, aspect ratio kept) into
// scale/10 of the current box (each side at most 8192 pixels) and rotated by the quarter turns.
//
// Thread-safety: interface thread only.
// Ownership: the source pixmap is borrowed and must outlive the service's use; pixmap() returns a copy.
class ImageOperService : public QObject
{
    Q_OBJECT
public:
    // No picture yet, an invalid box (-1, -1). Operations before setPixmap() do nothing.
    explicit ImageOperService(QObject* parent = nullptr);

    // A new source, no rotation, box (0, 0), then the transform at scale 10 with the box width x height
    // ((0, 0): the picture's own size).
    void setPixmap(QPixmap* pixmap, int width, int height);
    // A quarter turn counter-clockwise / clockwise, then the transform at scale 10.
    void toLeft();
    void toRight();
    // The box grows / shrinks by a fifth.
    void enlarge();
    void lessen();
    // The source unscaled and unrotated; the box becomes its size; the rotation stays.
    void toInitStatus();

    QPixmap pixmap() const;
    QSize size() const;
    // Clockwise quarter turns, 0 to 3.
    int rotation() const { return quarterTurns; }

private:
    void transform(int scale, int width, int height);

    QPixmap* source = nullptr;
    int quarterTurns = 0;
    QSize targetSize;
    QImage workingImage;
    QPixmap result;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_IMAGEOPERSERVICE_H
