#ifndef READCORE_QTREADER_COMMON_SRC_UI_GIFANIMATION_H
#define READCORE_QTREADER_COMMON_SRC_UI_GIFANIMATION_H

#include <QDialog>
#include <QString>

class QLabel;
class QMovie;

// An animated GIF (the loading animation) shown as a modal, frameless, transparent dialog: start() runs it
// modally until stop() is called from an event handled meanwhile.
//
// Thread-safety: interface thread only. The movie and its label are children of the dialog.
class GIFAnimation : public QDialog
{
    Q_OBJECT
public:
    // `gifPath`: a file or resource path; the format is guessed from the data. A missing file shows nothing.
    GIFAnimation(const QString& gifPath, QWidget* parent = nullptr);

    // Starts the movie, then runs the dialog modally; returns once stop() has been called.
    void start();
    // Stops the movie and accepts the dialog, which ends the modal run.
    void stop();

    QMovie* getMovie() const { return movie; }

private:
    QString gifPath;
    QMovie* movie;
    QLabel* movieLabel;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_GIFANIMATION_H
