/*
 * Loads the process-wide character table from a pool thread through CharTable::loadOnce, which
 * lets loaders running at the same time share one read, then reports the outcome.
 */
#include "qtreader/src/page/DictLoader.h"

#include <string>
#include <utility>

#include <QDebug>

#include "qtreader/src/chars/CharsDataResource.h"

DictLoader::DictLoader()
    : DictLoader([](std::string* text, std::string* error) { return CharsDataResource::read(text, error); })
{ }

DictLoader::DictLoader(CharTable::TextReader reader)
    : read(std::move(reader))
{ }

DictLoader::~DictLoader() = default;

void DictLoader::run()
{
    std::string error;
    const bool loaded = CharTable::instance().loadOnce(read, &error);
    if (!loaded) {
        qWarning().noquote() << "DictLoader: the character table is not loaded:" << QString::fromStdString(error);
    }
    // Emitted after a failure as well, so a listener is never left waiting.
    emit finish(loaded);
}
