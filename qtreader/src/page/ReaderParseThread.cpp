#include "qtreader/src/page/ReaderParseThread.h"

#include <QDebug>
#include <QMutexLocker>

#include "qtreader/src/service/text/ReaderService.h"
#include "qtreader/src/service/text/ReaderServiceFinal.h"

namespace {

constexpr int32_t kParseSucceeded = 0;
constexpr int32_t kParseCancelled = 1000;

// The technical support's account, named in the messages of parse failures the user cannot mend.
const QString kSupportAccount = QStringLiteral("583061724");

thread_local qint64 tl_runningTicket = 0;

} // namespace

ReaderParseThread::ReaderParseThread(BookInfo* book, ConfigCoreService* config, ReaderService* facade, qint64 position,
                                     const std::string& fileName)
    : bookInfo(book)
    , startPosition(position)
    , htmlFileName(fileName)
    , readerService(facade)
    , configCoreService(config)
    , m_ticket(facade->newParseTicket())
{ }

ReaderParseThread::~ReaderParseThread() = default;

qint64 ReaderParseThread::runningTicket()
{
    return tl_runningTicket;
}

std::optional<QString> ReaderParseThread::resultMessage(int32_t code)
{
    if (code == kParseSucceeded || code == kParseCancelled) {
        return std::nullopt;
    }
    const QString number = QString::number(code);
    // The failures the reader cannot mend name the support's account.
    const QString contact = QStringLiteral("\n") + tr("Please contact technical support (QQ %1).").arg(kSupportAccount);
    QString message;
    switch (code) {
    case 100:
        message = tr("This kind of file cannot be opened.");
        break;
    case 399:
        message = tr("The book file cannot be read (error code %1).").arg(number) + contact;
        break;
    case 400:
    case 401:
        message = tr("Some of the book's contents are in a form that cannot be read (error code %1).").arg(number);
        break;
    case 402:
        message = tr("The book's text cannot be read (error code %1).").arg(number) + contact;
        break;
    case 450:
        message = tr("The book could not be prepared for reading (error code %1).").arg(number);
        break;
    default:
        message = tr("The book cannot be opened (error code %1).").arg(number);
        break;
    }
    return message;
}

void ReaderParseThread::run()
{
    // The atomic flags first: from here on painting and page preparation wait for this parse's first page, even
    // while the lock below is busy.
    readerService->isParseFinish = false;
    readerService->isParsePartFinish = false;
    {
        // The reading core's own flag is page state: it changes under the lock, like everything painting reads.
        QMutexLocker lock(&readerService->mutex);
        readerService->getReaderServiceFinal()->setParseFinished(false);
    }

    const qint64 position = startPosition < 0 ? 0 : startPosition;
    int32_t code = kParseSucceeded;
    tl_runningTicket = m_ticket;
    if (!htmlFileName.empty()) {
        qDebug().noquote() << "start parse htmlFileName : " << QString::fromStdString(htmlFileName);
        code = readerService->startParseByFileName(htmlFileName, m_ticket);
    } else {
        qDebug().noquote() << "start parse position : " << position;
        code = readerService->startParse(position, m_ticket);
    }
    tl_runningTicket = 0;
    qDebug().noquote() << " ReaderParseThread::run() parse finish !!";
    readerService->isParseFinish = true;

    const std::optional<QString> message = resultMessage(code);
    if (code == kParseSucceeded) {
        qDebug().noquote() << " ReaderParseThread::run() parse finish none error !!!";
    } else if (message) {
        qDebug().noquote() << "ReaderParse result : " << code;
        // The engine's own words follow the information line.
        emit showMessage(*message + QString::fromStdString(readerService->getErrorMessage()));
    }
    emit parseEnded(startPosition, code);
}
