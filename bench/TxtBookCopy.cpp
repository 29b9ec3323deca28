#include "bench/TxtBookCopy.h"

#include <chrono>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QTextCodec>
#include <QTextStream>

namespace {

// The encoding is judged from this many bytes at most, and valid UTF-8 up to this many line feeds is UTF-8.
constexpr qint64 kEncodingWindow = 2000;
constexpr int kUtf8LineFeeds = 5;

// The continuation bytes after lead byte `c`; -1 for a byte that cannot start a sequence.
int continuationBytes(unsigned char c)
{
    if ((c & 0xE0) == 0xC0) {
        return 1;
    }
    if ((c & 0xF0) == 0xE0) {
        return 2;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        return 3;
    }
    return -1;
}

// Whether `head` reads as UTF-8: valid up to the fifth line feed or its end (a sequence cut by the end of the
// examined part of a longer file counts as valid).
bool looksUtf8(const QByteArray& head, bool windowCut)
{
    int lineFeeds = 0;
    int i = 0;
    while (i < head.size()) {
        const auto c = static_cast<unsigned char>(head.at(i));
        if (c < 0x80) {
            if (c == '\n' && ++lineFeeds == kUtf8LineFeeds) {
                return true;
            }
            ++i;
            continue;
        }
        const int more = continuationBytes(c);
        if (more < 0) {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= head.size()) {
                return windowCut;
            }
            if ((static_cast<unsigned char>(head.at(i + k)) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += more + 1;
    }
    return true;
}

} // namespace

bool TxtBookCopy::prepare(const std::string& path, const std::string& folder, std::string* error)
{
    const QString source = QString::fromStdString(path);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = "cannot open the book";
        return false;
    }
    const QByteArray head = in.read(kEncodingWindow);
    const bool windowCut = !in.atEnd();
    const char* codec = nullptr;
    bool bom = false;
    if (head.startsWith("\xFE\xFF")) {
        m_encoding = "UTF-16BE";
        codec = "UTF-16BE";
    } else if (head.startsWith("\xFF\xFE")) {
        m_encoding = "UTF-16LE";
        codec = "UTF-16LE";
    } else if (head.startsWith("\xEF\xBB\xBF")) {
        m_encoding = "UTF-8 with byte-order mark";
        bom = true;
    } else if (looksUtf8(head, windowCut)) {
        m_encoding = "UTF-8";
    } else {
        m_encoding = "GB18030";
        codec = "GB18030";
    }
    if (codec == nullptr && !bom) {
        m_path = path;
        m_converted = false;
        m_conversionMs = 0;
        return true;
    }

    const auto start = std::chrono::steady_clock::now();
    const QString target = QString::fromStdString(folder) + QLatin1Char('/') + QFileInfo(source).fileName();
    QSaveFile out(target);
    if (!in.seek(bom ? 3 : 0) || !out.open(QIODevice::WriteOnly)) {
        *error = "cannot write the UTF-8 copy";
        return false;
    }
    if (bom) {
        const QByteArray rest = in.readAll();
        out.write(rest);
    } else {
        QTextStream reader(&in);
        reader.setCodec(QTextCodec::codecForName(codec));
        QTextStream writer(&out);
        writer.setCodec("UTF-8");
        writer.setGenerateByteOrderMark(false);
        QString line;
        while (reader.readLineInto(&line)) {
            writer << line.trimmed() << '\n';
        }
        writer.flush();
        if (writer.status() != QTextStream::Ok) {
            out.cancelWriting();
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
    }
    if (!out.commit()) {
        *error = "cannot write the UTF-8 copy";
        return false;
    }
    m_conversionMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m_path = target.toStdString();
    m_converted = true;
    return true;
}
