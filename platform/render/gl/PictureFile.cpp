/*
 * Decodes an image file into an RGBA picture, returning an empty one on failure.
 */
#include "PictureFile.h"

#include "platform/core/Log.h"

#include <stb/stb_image.h>

Picture LoadPicture(const std::filesystem::path& file) {
    Picture p;
    std::error_code ec;
    // A missing file is normal and stays silent; only an undecodable one is logged.
    if (!std::filesystem::is_regular_file(file, ec)) return p;
    int channels = 0;
    // The 4 forces RGBA whatever the file holds.
    stbi_uc* data = stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 4);
    if (!data) {
        Debug::LogWarning("Picture {} cannot be read: {}", file.string(), stbi_failure_reason());
        return {};
    }
    p.rgba.assign(data, data + static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    stbi_image_free(data);
    return p;
}
