/*
 * Shows an animated GIF in a frameless modal dialog, through a QMovie drawn by a label that has no
 * layout. start starts the movie and then blocks in exec; stop stops the movie and accepts the
 * dialog, which ends that blocking call.
 */
#include "qtreader/common/src/ui/GIFAnimation.h"

#include <QLabel>
#include <QMovie>

GIFAnimation::GIFAnimation(const QString& gifPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , gifPath(gifPath)
    , movie(new QMovie(gifPath, QByteArray(), this))
    , movieLabel(new QLabel(this))
{
    setAutoFillBackground(true);
    setContentsMargins(0, 0, 0, 0);
    movieLabel->setContentsMargins(0, 0, 0, 0);
    movieLabel->setStyleSheet(QStringLiteral("background: transparent;  border:none;"));
    movieLabel->setMovie(movie);
    // The label sits at the top-left corner without a layout: give it the picture's size.
    if (movie->jumpToFrame(0)) {
        movieLabel->resize(movie->currentPixmap().size());
    }
}

void GIFAnimation::start()
{
    movie->start();
    // This blocks in a local event loop until stop() accepts the dialog.
    exec();
}

void GIFAnimation::stop()
{
    movie->stop();
    accept();
}
