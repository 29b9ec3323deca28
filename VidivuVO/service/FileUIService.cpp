#include "VidivuVO/service/FileUIService.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

namespace {

// The encoding is decided from this many bytes at most.
const qint64 kEncodingWindow = 2000;
// Valid UTF-8 up to this many line feeds is taken for UTF-8.
const int kUtf8LineFeeds = 5;
const qint64 kCopyChunk = 64 * 1024;

const char kUtf8Bom[] = "\xEF\xBB\xBF";

void log(const QString& text)
{
    qDebug().noquote() << text;
}

// The number of continuation bytes after lead byte `c`; -1 for a byte that cannot start a sequence.
int continuationBytes(unsigned char c)
{
    if ((c & 0xE0) == 0xC0) {
        return 1;
    }
    if ((c & 0xF0) == 0xE0) {
        return 2;
    }
    // Four-byte sequences (characters beyond U+FFFF, as in emoji or the rarer CJK ideographs) are UTF-8 too;
    // taking them for the local encoding would garble the stored copy for good.
    if (c >= 0xF0 && c <= 0xF4) {
        return 3;
    }
    return -1;
}

// Streams `source` into `target` (from byte `skip` on), written under a temporary name and renamed when
// complete.
bool writeCopy(const QString& source, const QString& target, qint64 skip)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    if (skip > 0 && !in.seek(skip)) {
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
    }
    return out.commit();
}

bool startsWithUtf8Bom(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(3) == QByteArray(kUtf8Bom);
}

QTextCodec* codecOf(const QString& encoding)
{
    if (encoding == QLatin1String("UTF16")) {
        return QTextCodec::codecForName("UTF-16LE");
    }
    if (encoding == QLatin1String("UTF16BE")) {
        return QTextCodec::codecForName("UTF-16BE");
    }
    if (encoding == QLatin1String("UTF-8")) {
        return QTextCodec::codecForName("UTF-8");
    }
    // GB18030 decodes every GBK text alike and also keeps its four-byte characters.
    return QTextCodec::codecForName("GB18030");
}

// Decodes `source` in `encoding` and writes its lines, trimmed, as UTF-8 into `target`.
bool transcode(const QString& source, const QString& target, const QString& encoding)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    QTextStream reader(&in);
    // A byte-order mark still decides (and is skipped) where there is one.
    reader.setCodec(codecOf(encoding));
    QTextStream writer(&out);
    writer.setCodec("UTF-8");
    writer.setGenerateByteOrderMark(false);
    QString line;
    while (reader.readLineInto(&line)) {
        writer << line.trimmed() << '\n';
    }
    writer.flush();
    if (in.error() != QFileDevice::NoError || writer.status() != QTextStream::Ok) {
        out.cancelWriting();
    }
    return out.commit();
}

} // namespace

QString detectTextEncoding(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QByteArray head = file.read(kEncodingWindow);
    // Whether the file goes on beyond the examined bytes: a sequence cut there may well be complete.
    const bool windowCut = !file.atEnd();
    const int size = head.size();
    const auto byteAt = [&head](int i) { return static_cast<unsigned char>(head.at(i)); };
    const char* const names[] = {"c0 : %x ", "c1 : %x ", "c2 : %x "};
    for (int i = 0; i < 3 && i < size; ++i) {
        log(QString::asprintf(names[i], byteAt(i)));
    }

    if (size >= 2 && byteAt(0) == 0xFE && byteAt(1) == 0xFF) {
        return QStringLiteral("UTF16BE");
    }
    if (size >= 2 && byteAt(0) == 0xFF && byteAt(1) == 0xFE) {
        return QStringLiteral("UTF16");
    }
    if (head.startsWith(QByteArray(kUtf8Bom))) {
        return QStringLiteral("UTF-8");
    }

    int lineFeeds = 0;
    int i = 0;
    while (i < size) {
        const unsigned char c = byteAt(i);
        if (c < 0x80) {
            if (c == '\n' && ++lineFeeds == kUtf8LineFeeds) {
                return QStringLiteral("UTF-8");
            }
            ++i;
            continue;
        }
        const int more = continuationBytes(c);
        if (more < 0) {
            return QStringLiteral("ANSI");
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= size) {
                // Everything up to the cut was valid.
                return windowCut ? QStringLiteral("UTF-8") : QStringLiteral("ANSI");
            }
            if ((byteAt(i + k) & 0xC0) != 0x80) {
                return QStringLiteral("ANSI");
            }
        }
        i += more + 1;
    }
    return QStringLiteral("UTF-8");
}

bool copyTxtFile(const QString& target, const QString& source)
{
    if (QFileInfo::exists(target)) {
        return true;
    }
    const QString encoding = detectTextEncoding(source);
    if (encoding.isEmpty()) {
        log(QStringLiteral(" copy fail...  sourceFileName : ") + source);
        return false;
    }
    if (encoding == QLatin1String("UTF-8")) {
        log(QStringLiteral("UTF-8 fileCode : ") + encoding + QStringLiteral(" fileName : ") + target);
        // The text engine would show a byte-order mark as a character.
        if (writeCopy(source, target, startsWithUtf8Bom(source) ? 3 : 0)) {
            return true;
        }
        log(QStringLiteral(" copy fail...  sourceFileName : ") + source);
        log(QStringLiteral(" copy fail...  destFileName : ") + target);
    }
    log(QStringLiteral(" fileCode : ") + encoding);
    if (!transcode(source, target, encoding)) {
        log(QStringLiteral(" copy fail...  destFileName : ") + target);
        return false;
    }
    return true;
}

QString copyFileIfMissing(const QString& source, const QString& target)
{
    if (QFileInfo::exists(target)) {
        return target;
    }
    if (!writeCopy(source, target, 0)) {
        log(QStringLiteral("copy faile......"));
        log(QStringLiteral("sourceFileName : ") + source);
        log(QStringLiteral("targetFilePath : ") + target);
        return QString();
    }
    return target;
}
