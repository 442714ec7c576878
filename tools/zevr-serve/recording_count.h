// How many recordings (files named *.zevr) a folder holds, at any depth.
#pragma once

#include <cstddef>
#include <string>

namespace zevr::serve {

std::size_t countRecordings(const std::string& folder);

}  // namespace zevr::serve
