#ifndef READCORE_VIDIVUVO_SERVICE_FEEDBACK_H
#define READCORE_VIDIVUVO_SERVICE_FEEDBACK_H

#include <QObject>
#include <QString>

// A feedback message and the contact the user gave, as the feedback request sends them. A plain holder of
// values; no thread-safety of its own.
class FeedBack : public QObject
{
    Q_OBJECT
public:
    FeedBack() = default;

    QString problemDesc;
    QString phone;
};

#endif // READCORE_VIDIVUVO_SERVICE_FEEDBACK_H
