#ifndef READCORE_VIDIVUVO_SERVICE_USERUTILSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_USERUTILSERVICE_H

#include <QObject>
#include <QString>

// Validation of what the account dialogs read. Made on the stack; stateless.
class UserUtilService : public QObject
{
    Q_OBJECT
public:
    explicit UserUtilService(QObject* parent = nullptr);

    // "" when `phone` (the whole text, not trimmed here) suits the area code, else the message to show: for
    // "0086" and "00086" eleven digits starting with 1 ("国内手机号格式不正确 !!" otherwise); for any other code
    // digits only, the empty text included ("手机号格式不正确 !!" otherwise).
    QString checkMobileNumber(const QString& areaCode, const QString& phone) const;
};

#endif // READCORE_VIDIVUVO_SERVICE_USERUTILSERVICE_H
