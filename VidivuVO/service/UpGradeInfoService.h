#ifndef READCORE_VIDIVUVO_SERVICE_UPGRADEINFOSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_UPGRADEINFOSERVICE_H

#include "qtreader/common/src/http/AbstractService.h"
#include "qtreader/common/src/http/BusinessResultListener.h"

// The upgrade-check request: posts the signed envelope {"commonData": ..., "param": {"data": "<version code>"}}
// to "/api/appupgrade/v1/check" without a "token" header, for the guest and a logged-in user alike.
//
// May live on the stack for one call: the request it starts carries the listener and outlives it.
// Thread-safety: as AbstractService.
class UpGradeInfoService : public AbstractService, public BusinessResultListener
{
    Q_OBJECT
public:
    explicit UpGradeInfoService(QObject* parent = nullptr);

    // Sends the check with AppVersion::kCode; returns at once. Takes ownership of `listener`, which hears the
    // interpreted reply once on a pool thread (see JsonResultListener) and is then deleted.
    void checkUpGrade(BusinessResultListener* listener);
};

#endif // READCORE_VIDIVUVO_SERVICE_UPGRADEINFOSERVICE_H
