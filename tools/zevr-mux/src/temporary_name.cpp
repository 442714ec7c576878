#include "temporary_name.h"

namespace zevr::mux {

namespace {

constexpr std::size_t kAddedLength = 2 + kUniquePlaceholder.size();  // the dot ahead, the dot and code behind

}  // namespace

std::string temporaryName(std::string_view name, std::size_t room) {
    std::size_t kept = name.size();
    if (kept + kAddedLength > room) kept = name.size() > kAddedLength ? name.size() - kAddedLength : 0;
    return "." + std::string(name.substr(0, kept)) + "." + std::string(kUniquePlaceholder);
}

}  // namespace zevr::mux
