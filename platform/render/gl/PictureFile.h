#pragma once
// Pictures from PNG files, which take the place of the made ones (platform/render/Pictures.h) where the
// content has them.
#include "platform/render/Pictures.h"

#include <filesystem>

// An RGBA picture from a PNG file; empty if the file is missing or cannot be read.
Picture LoadPicture(const std::filesystem::path& file);
