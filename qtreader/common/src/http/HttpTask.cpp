/*
 * Runs one owned request on a pool thread through an HttpService made on that thread's stack.
 */
#include "qtreader/common/src/http/HttpTask.h"

#include "qtreader/common/src/http/DataEncryptionService.h"
#include "qtreader/common/src/http/HttpService.h"
#include "qtreader/common/src/http/ResultListener.h"

HttpTask::HttpTask(const HttpRequest& request, DataEncryptionService* signer, ResultListener* listener)
    : m_request(request)
    , m_signer(signer)
    , m_listener(listener)
{
    setAutoDelete(true);
}

HttpTask::~HttpTask() = default;

void HttpTask::run()
{
    HttpService service;
    // post() blocks until the reply has ended and calls the listener at most once before
    // returning, so the reset below always follows the result.
    service.post(m_request, m_signer.get(), m_listener.get());
    m_listener.reset();
}
