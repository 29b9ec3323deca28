#ifndef READCORE_ENGINE_QT_REALPATH_H
#define READCORE_ENGINE_QT_REALPATH_H

#include <string>

// Normalises `path` (UTF-8, "/" between folders) in place against the given home folder and current folder:
// "" becomes `current`; "~" and "~/..." start at `home` (other paths starting with "~" stay relative); any other
// path not starting with "/" is taken relative to `current`; then trailing "/", "x/.." pairs, "/." and "//"
// are removed. "/.." at the root stays at the root: "/../x" gives "/x", "/a/.." gives "/".
// The result is reached in at most one step per byte of the path. Thread-safety: stateless.
void realPath(std::string& path, const std::string& home, const std::string& current);

#endif // READCORE_ENGINE_QT_REALPATH_H
