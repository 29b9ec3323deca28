#include "bench/TxtBookCopy.h"

#include <chrono>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "VidivuVO/service/FileUIService.h"

namespace {

// The name the benchmarks report for the shelf's judgement of a file (`bom`: the file starts with the UTF-8
// byte-order mark).
std::string reportedEncoding(const QString& shelfEncoding, bool bom)
{
    if (shelfEncoding == QLatin1String("UTF16BE")) {
        return "UTF-16BE";
    }
    if (shelfEncoding == QLatin1String("UTF16")) {
        return "UTF-16LE";
    }
    if (shelfEncoding == QLatin1String("UTF-8")) {
        return bom ? "UTF-8 with byte-order mark" : "UTF-8";
    }
    return "GB18030";
}

} // namespace

bool TxtBookCopy::prepare(const std::string& path, const std::string& folder, std::string* error)
{
    const QString source = QString::fromStdString(path);
    const QString shelfEncoding = detectTextEncoding(source);
    QFile in(source);
    if (shelfEncoding.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        *error = "cannot open the book";
        return false;
    }
    const bool bom = in.read(3) == QByteArray("\xEF\xBB\xBF");
    in.close();
    m_encoding = reportedEncoding(shelfEncoding, bom);
    if (shelfEncoding == QLatin1String("UTF-8") && !bom) {
        m_path = path;
        m_converted = false;
        m_conversionMs = 0;
        return true;
    }

    // The shelf keeps a stored copy for good: one left by an earlier run would not be converted again.
    const QString target = QString::fromStdString(folder) + QLatin1Char('/') + QFileInfo(source).fileName();
    QFile::remove(target);
    const auto start = std::chrono::steady_clock::now();
    if (!copyTxtFile(target, source)) {
        *error = "cannot write the UTF-8 copy";
        return false;
    }
    m_conversionMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m_path = target.toStdString();
    m_converted = true;
    return true;
}
