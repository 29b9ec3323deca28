#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_MOBILEAREANUMBERSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_MOBILEAREANUMBERSERVICE_H

#include <QObject>
#include <QStringList>

// The telephone area codes offered when a user registers or logs in with a phone number. Texts are translated in
// the context "MobileAreaNumberService". Stateless.
class MobileAreaNumberService : public QObject
{
    Q_OBJECT
public:
    explicit MobileAreaNumberService(QObject* parent = nullptr);

    // Appends the eleven rows of the list, one entry to each list per row, names and codes in parallel. Rows whose
    // code is "-1" (the prompt, two blank separators and a group heading) are not selectable areas.
    static void makeAreaCodeList(QStringList& names, QStringList& codes);
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_MOBILEAREANUMBERSERVICE_H
