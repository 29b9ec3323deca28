#ifndef READCORE_VIDIVUVO_SERVICE_SEVENFILE_H
#define READCORE_VIDIVUVO_SERVICE_SEVENFILE_H

#include <QMetaType>
#include <QString>

// A file as cloud storage knows it. Created by the existence check and the cloud upload and handed to the
// receiver of their signals, which owns it. A plain record; no thread-safety of its own.
struct SevenFile
{
    // The object's name: md5FileName + "." + suffix.
    QString sevenFileName;
    // Size in bytes.
    qint64 sevenFileSize = 0;
    // The storage's hash of the content.
    QString sevenFileHash;
    // The address the existence check reports; empty when there is none.
    QString url;
};

// Travels by pointer in queued signals.
Q_DECLARE_METATYPE(SevenFile*)

#endif // READCORE_VIDIVUVO_SERVICE_SEVENFILE_H
