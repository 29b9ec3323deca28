/*
 * Keeps a directory's path with the shared logger and builds item paths, each subclass supplying
 * its own delimiter.
 */
#include "engine/foundation/io/DirectoryService.h"

#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/io/FSManager.h"

DirectoryService::DirectoryService(const std::string& path)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("DirectoryService")
    , m_path(path)
{ }

std::string DirectoryService::itemPath(const std::string& item)
{
    // ".." is resolved by FSManager rather than appended to the path.
    if (item == "..") {
        return FSManager::getInstance()->parentPath(m_path);
    }
    return m_path + delimiter() + item;
}
