/*
 * Resolves paths with realpath before comparing them, so ".." and links are already followed when
 * the prefix is tested.
 */
#include "folder_guard.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>

namespace zevr::serve {

namespace {

std::optional<std::string> realPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, so free must release it.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

}  // namespace

std::optional<FolderGuard> FolderGuard::forFolder(const std::string& folder) {
    std::optional<std::string> root = realPath(folder);
    struct stat info {};
    if (!root || stat(root->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return FolderGuard(*root);
}

std::optional<std::string> FolderGuard::resolve(const std::string& relative) const {
    if (relative.empty() || relative.front() == '/') {
        return std::nullopt;
    }
    std::optional<std::string> resolved = realPath(root_ + "/" + relative);
    if (!resolved) {
        return std::nullopt;
    }
    // The trailing slash keeps siblings out: for root /srv/a, the path /srv/ab/x does not start
    // with /srv/a/. The root "/" already ends in one.
    const std::string prefix = root_ == "/" ? root_ : root_ + "/";
    if (resolved->compare(0, prefix.size(), prefix) != 0 || resolved->size() == prefix.size()) {
        return std::nullopt;
    }
    struct stat info {};
    if (stat(resolved->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return resolved;
}

}  // namespace zevr::serve
