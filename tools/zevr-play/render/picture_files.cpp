#include "picture_files.h"

#include <cstdio>
#include <stdexcept>

#include "png_writer.h"

namespace zevr::render {

std::string pictureFileName(std::uint32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", static_cast<unsigned>(number));
    return name;
}

void PictureFiles::picture(const DecodedPicture& picture) {
    if (auto error = writePng(folder_ + "/" + pictureFileName(picture.number), picture.picture)) {
        throw std::runtime_error(*error);
    }
    ++written_;
}

}  // namespace zevr::render
