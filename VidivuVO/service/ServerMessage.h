#ifndef READCORE_VIDIVUVO_SERVICE_SERVERMESSAGE_H
#define READCORE_VIDIVUVO_SERVICE_SERVERMESSAGE_H

#include <QObject>
#include <QString>

// The failure texts the web services answer with, in the interface's language: the services answer in English,
// and a known text is shown through the translation of context "ServerMessage"; any other text is shown as it
// came (without surrounding blanks).
// Thread-safety: stateless; usable from any thread (translation lookups are thread-safe).
class ServerMessage : public QObject
{
    Q_OBJECT
public:
    static QString translated(const QString& message);
};

#endif // READCORE_VIDIVUVO_SERVICE_SERVERMESSAGE_H
