// Writing pictures as PNG files: 8-bit RGBA or RGB, one IDAT chunk, made
// with zlib. The skin viewer's shots and the tests' pictures use it.
#pragma once

#include <windows.h>

#include <string>

namespace kimzu_tools {

// What a PNG file keeps of each pixel.
enum class PngColors {
  kRgba,  // colour and alpha
  kRgb,   // colour only: the picture is opaque, whatever its alpha bytes hold
};

// The PNG file of a |width| x |height| picture whose pixels are 0xAARRGGBB
// words, top row first, not premultiplied. Empty for a size that is not
// positive or when compressing fails.
std::string EncodePng(const DWORD* pixels, int width, int height, PngColors colors = PngColors::kRgba);

// Writes |bytes| to |path|, replacing it; true on success.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

}  // namespace kimzu_tools
