#ifndef READCORE_ENGINE_FOUNDATION_IO_FILEPATH_H
#define READCORE_ENGINE_FOUNDATION_IO_FILEPATH_H

#include <string>

// Functions that split and cut the engine's paths (UTF-8; "/" between folders, "?" before an archive member;
// see FSManager). They only look at the text; nothing touches the disk.
// REQUIRES: FSManager::getInstance() is installed (it names the delimiters).
// Thread-safety: stateless.

// The member path of `member` inside `archive`: archive + "?" + member ("a.epub", "OEBPS/x.html" ->
// "a.epub?OEBPS/x.html"). An empty member gives the prefix every member path of the archive starts with
// ("a.epub?").
std::string archiveMemberPath(const std::string& archive, const std::string& member);

// Splits `path` at its last archive delimiter: *container receives the text before it (itself a member path when
// archives nest: "a.zip?b.zip?x" -> "a.zip?b.zip"), *member the text after it (empty for "a.epub?"). False, with
// both outputs unchanged, when the path holds no archive delimiter.
bool splitArchiveMemberPath(const std::string& path, std::string* container, std::string* member);

// How many archive delimiters `path` holds: 0 for a plain path, 1 for a member of an archive on disk, more for
// members of nested archives.
int archiveNestingDepth(const std::string& path);

// The archive part of a path with exactly one archive delimiter ("a.epub?x.html" -> "a.epub"; "a?" -> "a");
// an empty text for any other path ("abc", "a?b?c").
std::string getArchivePath(const std::string& path);

// The member part of a path with exactly one archive delimiter ("a.epub?x.html" -> "x.html"); an empty text for
// any other path ("abc", "a?b?c") and for "a?".
std::string getArchiveEntryName(const std::string& path);

// The folder part of a path: when the last archive delimiter comes after the last "/", the path up to and
// including that delimiter ("x.epub?c.css" -> "x.epub?"); otherwise the text before the last "/"
// ("a/b/c.css" -> "a/b", "x.epub?s/c.css" -> "x.epub?s"); an empty text when there is neither.
std::string directoryOfPath(const std::string& path);

// The outermost file on disk: the path cut before its first archive delimiter ("a.zip?b.zip?c.txt" -> "a.zip").
std::string physicalFilePath(const std::string& path);

// The folder against which a document's relative references are resolved, ending in its delimiter:
// "a.epub?OEBPS/x.html" -> "a.epub?OEBPS/", "a.epub?x.html" -> "a.epub?", "/t/ch1.xhtml" -> "/t/";
// an empty text for a path without any delimiter.
std::string archiveEntryDirectory(const std::string& path);

#endif // READCORE_ENGINE_FOUNDATION_IO_FILEPATH_H
