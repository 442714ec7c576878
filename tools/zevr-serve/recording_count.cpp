/*
 * Walks the folder tree and counts regular files whose extension is exactly .zevr, in lower case.
 */
#include "recording_count.h"

#include <filesystem>
#include <system_error>

namespace zevr::serve {

std::size_t countRecordings(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::size_t count = 0;
    // A folder that cannot be opened gives 0; an error midway ends the walk with the count so far.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        if (it->path().extension() == ".zevr" && it->is_regular_file(typeError)) {
            ++count;
        }
    }
    return count;
}

}  // namespace zevr::serve
