// Whether a path relative to the served folder names a regular file that
// really lies inside it: the path with every symbolic link resolved must
// still start with the folder's own resolved path. Nothing is opened.
#pragma once

#include <optional>
#include <string>

namespace zevr::serve {

class FolderGuard {
public:
    // `folder` resolved once, at the start.
    static std::optional<FolderGuard> forFolder(const std::string& folder);

    // The resolved path of `relative` when it is a regular file inside the
    // folder; nothing when it is missing, not a file, or leads outside.
    std::optional<std::string> resolve(const std::string& relative) const;

    const std::string& root() const noexcept { return root_; }

private:
    explicit FolderGuard(std::string root) : root_(std::move(root)) {}
    std::string root_;
};

}  // namespace zevr::serve
