/*
 * Registers the compiled-in translations once per process, then the first font resource file
 * found. The path is remembered so later calls return at once; a failed search leaves it empty, so
 * the next call searches again.
 */
#include "VidivuVO/resources/AppResourceService.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QResource>
#include <QStringList>

namespace {

const char* const kFontResourceName = "lumivel-fonts.rcc";

// A function-local static, built on first use rather than during static initialisation.
QString& registeredFontFile()
{
    static QString file;
    return file;
}

} // namespace

// Q_INIT_RESOURCE must be used at global scope.
static void initLanguageResources()
{
    Q_INIT_RESOURCE(lumivel_language);
}

bool AppResourceService::initResources()
{
    static bool languagesDone = false;
    if (!languagesDone) {
        initLanguageResources();
        languagesDone = true;
    }
    if (!registeredFontFile().isEmpty()) {
        return true;
    }
    QStringList candidates;
    if (QCoreApplication::instance() != nullptr) {
        candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + kFontResourceName;
    }
    // The macro comes from the build. It is tried after the program's own folder, and that folder
    // is known only once an application object exists.
    candidates << QStringLiteral(LUMIVEL_FONT_RESOURCE_FILE);
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate) && QResource::registerResource(candidate)) {
            registeredFontFile() = candidate;
            return true;
        }
    }
    qDebug() << "AppResourceService::initResources font resource not found" << candidates;
    return false;
}

QString AppResourceService::fontResourceFile()
{
    return registeredFontFile();
}
