#ifndef READCORE_ENGINE_QT_QTLOGSERVICE_H
#define READCORE_ENGINE_QT_QTLOGSERVICE_H

#include <QObject>

// A Qt object the application's initialisation task creates and destroys at once. It has no state, signals or
// slots of its own and does nothing.
class QTLogService : public QObject
{
    Q_OBJECT

public:
    explicit QTLogService(QObject* parent = nullptr);
    ~QTLogService() override;

private:
    Q_DISABLE_COPY(QTLogService)
};

#endif // READCORE_ENGINE_QT_QTLOGSERVICE_H
