#pragma once

#include <string>
#include <vector>

namespace zevr::native_text {

// The program's arguments in UTF-8, whatever script their names are in. On
// Windows they come from the UTF-16 command line (argv holds them only in the
// ANSI code page, which mangles other scripts); elsewhere they are argv.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// argv-style pointers into `arguments`, which must outlive them.
std::vector<char*> argumentPointers(std::vector<std::string>& arguments);

}  // namespace zevr::native_text
