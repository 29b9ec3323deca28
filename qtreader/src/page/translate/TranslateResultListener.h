#ifndef READCORE_QTREADER_SRC_PAGE_TRANSLATE_TRANSLATERESULTLISTENER_H
#define READCORE_QTREADER_SRC_PAGE_TRANSLATE_TRANSLATERESULTLISTENER_H

#include "qtreader/common/src/http/ResultListener.h"

class AbstractBusinessResultListener;

// Hands the raw result of a translation request to its service as it came: the translation API has no envelope to
// check. Success passes the reply bytes on; failure passes code 0 and the transport's error text (read as UTF-8);
// progress is dropped.
// Ownership: the request owns the listener; `target` is borrowed and must stay alive until the listener has
// reported (TranslateService deletes itself only after that).
class TranslateResultListener : public ResultListener
{
public:
    explicit TranslateResultListener(AbstractBusinessResultListener* target);
    TranslateResultListener(const TranslateResultListener&) = delete;
    TranslateResultListener& operator=(const TranslateResultListener&) = delete;

    void onSuccess(const QByteArray& reply) override;
    void onFail(const QByteArray& errorText) override;
    void onProgress(qint64 done, qint64 total) override;

private:
    AbstractBusinessResultListener* const m_target;
};

#endif // READCORE_QTREADER_SRC_PAGE_TRANSLATE_TRANSLATERESULTLISTENER_H
