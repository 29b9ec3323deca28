#ifndef READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_NOTETESTHOME_H
#define READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_NOTETESTHOME_H

#include <gtest/gtest.h>

#include "qtreader/common/src/http/HttpService.h"
#include "tests/qtreader/service/bookservice/HighlightTable.h"
#include "tests/qtreader/service/bookservice/LogCapture.h"
#include "tests/qtreader/service/bookservice/NoteServer.h"

// The home of the note-service tests: the highlight table's file, the stand-in server with its note endpoints,
// and the debug stream captured; no line may hold the application key, the session token or a form body.
class NoteTestHome : public ::testing::Test
{
protected:
    void TearDown() override
    {
        HttpService::setTransferTimeout(0);
        for (const QString& line : LogCapture::lines()) {
            EXPECT_FALSE(line.contains(QString::fromLatin1(kNoteAppKey))) << "a line holds the application key";
            EXPECT_FALSE(line.contains(NoteServer::account().token)) << "a line holds the session token";
            EXPECT_FALSE(line.contains(QStringLiteral("appID=")) || line.contains(QStringLiteral("marks=")))
                << "a line holds a form body: " << line.toStdString();
        }
    }

    HighlightTable m_file;
    NoteServer m_note;
    LogCapture m_log;
};

#endif // READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_NOTETESTHOME_H
