// Images: decoding into premultiplied DIB sections, the image description
// language, and drawing descriptions.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tessera {

struct TSDerivedImages;

// TSImage is a decoded image: a top-down 32-bit DIB section with
// premultiplied pixels (0xAARRGGBB when read as a 32-bit number). The
// rotated, reflected and masked copies that descriptions ask for are built
// once and kept with the image, so they go when the image goes.
struct TSImage {
  HBITMAP bitmap = nullptr;  // owned
  DWORD* bits = nullptr;     // the pixels, row by row from the top
  int width = 0;
  int height = 0;
  bool hasAlpha = false;     // some pixel is not fully opaque
  unsigned serial = 0;       // unique per image made in this process (never reused)
  std::unique_ptr<TSDerivedImages> derived;  // copies built from this image
  TSImage();
  ~TSImage();
  TSImage(const TSImage&) = delete;
  TSImage& operator=(const TSImage&) = delete;
};

// An empty top-down 32-bit image of the given size (all pixels 0); null when
// the size is not positive or too large.
std::unique_ptr<TSImage> CreateImage(int width, int height);

// Decodes PNG, JPEG, BMP and GIF (first frame) into an image; pixels equal
// to |mask| (all 32 bits, when non-zero) become transparent. Null for undecodable data or absurd sizes.
std::unique_ptr<TSImage> DecodeImage(const unsigned char* data, size_t size, DWORD mask);

// The scrambling used for image files marked encrypt='true': every byte is
// XORed with a key stream; applying it twice restores the data.
void ScrambleImageBytes(unsigned char* data, size_t size);

// --- Image descriptions -----------------------------------------------------------------

// Key indices of the description language.
enum ImageKey {
  kKeyRes, kKeyResType, kKeyMask, kKeyEncrypt, kKeyFile, kKeyIcon, kKeyIconSize, kKeyDest, kKeySource,
  kKeyCorner, kKeyFade, kKeyAlphaClose, kKeyReverse, kKeyRound, kKeyRight, kKeyRotate, kKeyHole,
  kKeyRgnImage, kKeyRgnResType, kKeyRgnMask, kKeyRollText, kImageKeyCount
};

// The name of a key index ("res", "restype", ...).
const wchar_t* ImageKeyName(int index);

// A parsed image description.
struct ImageDescription {
  std::wstring name;       // file path or decimal resource id
  std::wstring resType;    // selects the resource path when not empty
  DWORD mask = 0;
  bool encrypt = false;
  bool icon = false;
  int iconSize = 0;
  RECT dest = {0, 0, 0, 0};
  bool hasDest = false;
  RECT source = {0, 0, 0, 0};
  RECT corner = {0, 0, 0, 0};
  int fade = 255;
  bool alphaClose = false;
  bool reverse = false;
  SIZE round = {0, 0};
  bool right = false;
  double rotate = 0;
  bool hole = false;
  std::wstring rgnImage;
  std::wstring rgnResType;
  DWORD rgnMask = 0;
  int rollText = 0;

  // Applies the items of |text| (a bare name, or key='value' items).
  void Parse(const std::wstring& text);
};

// The key='value' items of |description| in order, as Parse reads them
// (keys it does not know included); empty for a bare name.
std::vector<std::pair<std::wstring, std::wstring>> ImageDescriptionItems(const std::wstring& description);

// Reads the value of key |index| in |description|; false when absent.
bool GetImageAttribute(const std::wstring& description, int index, std::wstring& value);
// Replaces (or appends) the value of key |index| in |description|.
void SetImageAttribute(std::wstring& description, int index, const std::wstring& value);

// --- Drawing ------------------------------------------------------------------------------

// Draws |description| (with |modifiers| overriding its items) inside
// |controlRect|, clipped to |paintRect|. True when the image was found.
bool DrawImage(HDC dc, const RECT& paintRect, const RECT& controlRect, const std::wstring& description,
               const std::wstring& modifiers = std::wstring());

// Draws an already parsed description (see above).
bool DrawImage(HDC dc, const RECT& paintRect, const RECT& controlRect, const ImageDescription& description);

// Finds the image a description names (resource, file, or icon fallback).
TSImage* FindImage(const ImageDescription& d);

// The window shape from a round-corner image: the client rectangle less the
// fully transparent pixels of the image's four corner blocks. Null on failure.
HRGN RegionFromImage(const std::wstring& description, int width, int height);

}  // namespace Tessera
