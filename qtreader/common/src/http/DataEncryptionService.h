#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_DATAENCRYPTIONSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_DATAENCRYPTIONSERVICE_H

struct HttpRequest;

// A request signer: called on the pool thread with the final request just before it is sent; it may add headers.
// Implementations carry no state, so one may be used from any thread.
class DataEncryptionService
{
public:
    virtual ~DataEncryptionService() = default;

    virtual void encrypt(HttpRequest& request) = 0;
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_DATAENCRYPTIONSERVICE_H
