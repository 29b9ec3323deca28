#include "qtreader/src/chars/CharsDataResource.h"

#include <QFile>

// Outside the unnamed namespace: the registration function that the resource compiler writes is a global one.
static void registerResource()
{
    // The table lives in a static library, whose resource the linker keeps only when something refers to it.
    static const bool registered = [] {
        Q_INIT_RESOURCE(charsData);
        return true;
    }();
    (void)registered;
}

namespace {

void fillError(std::string* error, const QString& why)
{
    if (error != nullptr) {
        *error = why.toStdString();
    }
}

} // namespace

QString CharsDataResource::path()
{
    return QStringLiteral(":/config/config/charsData.json");
}

bool CharsDataResource::read(std::string* text, std::string* error, const QString& resourcePath)
{
    registerResource();
    text->clear();
    QFile file(resourcePath);
    if (!file.exists()) {
        fillError(error, QStringLiteral("the character table %1 does not exist").arg(resourcePath));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        fillError(error,
                  QStringLiteral("the character table %1 cannot be opened: %2").arg(resourcePath, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fillError(error,
                  QStringLiteral("the character table %1 cannot be read: %2").arg(resourcePath, file.errorString()));
        return false;
    }
    text->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}
