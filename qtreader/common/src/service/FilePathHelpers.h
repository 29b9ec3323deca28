#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_FILEPATHHELPERS_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_FILEPATHHELPERS_H

#include <QString>

// Splitting file paths as texts; "/" is the separator on every system. Pure functions, usable from any thread.

// The text after the last "." anywhere in `path`; empty when there is none.
QString getFileSuffix(const QString& path);

// The text after the last "/"; empty when `path` holds no "/".
QString getFileName(const QString& path);

// getFileName(path) without its last "." and what follows; the whole file name when it holds no ".".
QString getFileBaseName(const QString& path);

// `path` up to and including its last "/"; empty when there is none.
QString getFileDir(const QString& path);

// `name` + "." + getFileSuffix(path); a path without suffix gives `name` followed by ".".
QString makeFileNameWithSuffix(const QString& name, const QString& path);

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_FILEPATHHELPERS_H
