/*
 * Normalises a path by rewriting its text alone, without asking the file system. It anchors the
 * path at home or current, strips trailing slashes, collapses "x/.." pairs, drops "/." and merges
 * "//".
 */
#include "engine/qt/RealPath.h"

namespace {

// The search restarts one byte before the replacement, so a match formed across it is caught:
// "/././" becomes "/./", then "/".
void replaceAllRepeatedly(std::string& path, const std::string& from, const std::string& to)
{
    std::size_t found = path.find(from);
    while (found != std::string::npos) {
        path.replace(found, from.size(), to);
        found = path.find(from, found > 0 ? found - 1 : 0);
    }
}

} // namespace

void realPath(std::string& path, const std::string& home, const std::string& current)
{
    if (path.empty()) {
        path = current;
    }
    if (path == "~" || path.compare(0, 2, "~/") == 0) {
        path = home + path.substr(1);
    } else if (path[0] != '~' && path[0] != '/') {
        path = current + "/" + path;
    }
    if (path.empty()) {
        return;
    }
    const bool absolute = path[0] == '/';

    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }

    // Each round removes at least "/..", so the loop ends.
    std::size_t parent = path.find("/../");
    while (path.size() >= 4 && parent != std::string::npos) {
        if (parent == 0) {
            // Nothing above the root: "/../x" is "/x".
            path.erase(0, 3);
        } else {
            // The slash before the component is what gets cut. For "/a/b/../c", parent is 4 and
            // componentStart is 2; erasing 5 bytes leaves "/a/c".
            const std::size_t componentStart = path.rfind('/', parent - 1);
            if (componentStart == std::string::npos) {
                // With no slash before the first component, everything up to the ".." is erased.
                path.erase(0, parent + 3);
            } else {
                path.erase(componentStart, parent + 3 - componentStart);
            }
        }
        parent = path.find("/../");
    }

    if (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0) {
        // For "/a/b/..", the cut is at 2, giving "/a". For "/a/..", the cut is at 0, giving empty.
        const std::size_t cut = path.size() >= 4 ? path.rfind('/', path.size() - 4) : std::string::npos;
        path.resize(cut == std::string::npos ? 0 : cut);
    }

    replaceAllRepeatedly(path, "/./", "/");
    while (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0) {
        path.resize(path.size() - 2);
    }
    replaceAllRepeatedly(path, "//", "/");

    // absolute was taken before the rewrites, so an absolute path cut to nothing, such as "/a/..",
    // becomes the root.
    if (path.empty() && absolute) {
        path = "/";
    }
}
