/*
 * Registers the upgrade check. It parses the version code sent in param.data and reports whether
 * the configured newest code is greater, adding that version's description only when it is.
 */
#include "platform/server/UpgradeEndpoints.h"

#include <QJsonObject>
#include <QString>

#include "platform/server/LumivelServer.h"

namespace {

// Set as the reply's statusCode when param.data holds no whole number.
const int kStatusBadParameter = 903;

} // namespace

void addUpgradeEndpoints(LumivelServer& server)
{
    LumivelServer* self = &server;
    server.addApiEndpoint("/api/appupgrade/v1/check", false, [self](const ApiRequest& request) {
        bool isNumber = false;
        // Empty or non-integer text, such as "" or "1.2", leaves isNumber false.
        const qlonglong sent = request.param.value(QStringLiteral("data")).toString().toLongLong(&isNumber);
        if (!isNumber) {
            ApiReply reply;
            reply.statusCode = kStatusBadParameter;
            reply.msg = QStringLiteral("version code missing");
            return reply;
        }
        // The configuration is read on every request. With a newest code of 12, "11" answers true
        // with the description, and "12" answers false with "".
        const bool newer = self->config().newestVersionCode > sent;
        QJsonObject data;
        data.insert(QStringLiteral("hasNewVersion"), newer);
        data.insert(QStringLiteral("description"),
                    newer ? QString::fromStdString(self->config().newestVersionDescription) : QString());
        ApiReply reply;
        reply.data = data;
        return reply;
    });
}
