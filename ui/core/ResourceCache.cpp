// TSResourceCache: the process-wide module instance, resource folder and
// image cache.
#include "ui/core/ResourceCache.h"

#include <iterator>
#include <vector>

#include "base/Files.h"
#include "base/Handles.h"
#include "ui/core/Render.h"

namespace Tessera {

// Function-local static, built on the first call and kept until process exit; the private
// constructor makes this the only instance.
TSResourceCache& TSResourceCache::Instance() {
  static TSResourceCache cache;
  return cache;
}

TSImage* TSResourceCache::GetResourceImage(int id, const std::wstring& type, DWORD mask) {
  // The cache is checked first, so a repeat call returns the stored image whatever type or mask it
  // passes; only the first load's type and mask take effect.
  const auto it = resources_.find(id);
  if (it != resources_.end()) return it->second.get();
  // Ids outside 1..0xFFFF are refused before loading, since MAKEINTRESOURCEW carries only 16 bits.
  // Such ids can still be cached through AddResourceImage.
  if (id <= 0 || id > 0xFFFF) return nullptr;
  std::unique_ptr<TSImage> image;
  if (type == L"BMP") {
    HBITMAP bitmap = ::LoadBitmapW(instance_, MAKEINTRESOURCEW(id));
    if (bitmap == nullptr) return nullptr;
    BITMAP info = {};
    ::GetObjectW(bitmap, sizeof(info), &info);
    image = CreateImage(info.bmWidth, info.bmHeight);
    if (image) {
      BITMAPINFO header = TopDownDibInfo(info.bmWidth, info.bmHeight);
      HDC dc = ::GetDC(nullptr);
      ::GetDIBits(dc, bitmap, 0, info.bmHeight, image->bits, &header, DIB_RGB_COLORS);
      ::ReleaseDC(nullptr, dc);
      for (int i = 0; i < image->width * image->height; ++i) {
        // The alpha byte is set before the mask test, so a mask matches only if it includes
        // 0xFF000000: 0xFFFF00FF makes magenta pixels transparent, while 0x00FF00FF matches
        // nothing.
        image->bits[i] |= 0xFF000000;
        if (mask != 0 && image->bits[i] == mask) {
          image->bits[i] = 0;
          image->hasAlpha = true;
        }
      }
    }
    ::DeleteObject(bitmap);
  } else {
    HRSRC resource = ::FindResourceW(instance_, MAKEINTRESOURCEW(id), type.c_str());
    if (resource == nullptr) return nullptr;
    HGLOBAL loaded = ::LoadResource(instance_, resource);
    const DWORD size = ::SizeofResource(instance_, resource);
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr || size == 0) return nullptr;
    std::vector<unsigned char> copy(static_cast<const unsigned char*>(bytes),
                                    static_cast<const unsigned char*>(bytes) + size);
    image = DecodeImage(copy.data(), copy.size(), mask);
  }
  // Failed loads are not cached, so each later call tries again.
  if (!image) return nullptr;
  TSImage* raw = image.get();
  resources_[id] = std::move(image);
  return raw;
}

TSImage* TSResourceCache::GetFileImage(const std::wstring& key, bool encrypt) {
  const auto it = files_.find(key);
  if (it != files_.end()) {
    // splice moves the key's list node to the back in constant time, and the stored iterator stays
    // valid.
    usage_.splice(usage_.end(), usage_, it->second.use);  // now the most recently used
    return it->second.image.get();
  }
  // The cache key stays the caller's key, not the resolved path.
  const std::wstring path = IsAbsolutePath(key) || folder_.empty() ? key : JoinPath(folder_, key);
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return nullptr;
  LARGE_INTEGER size;
  // Image files larger than this are not images of ours.
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > (64 << 20)) return nullptr;
  std::vector<unsigned char> bytes(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
      read != bytes.size()) {
    return nullptr;
  }
  if (encrypt) ScrambleImageBytes(bytes.data(), bytes.size());
  std::unique_ptr<TSImage> image = DecodeImage(bytes.data(), bytes.size(), 0);
  if (!image) return nullptr;
  return AddImage(key, std::move(image));
}

TSImage* TSResourceCache::AddImage(const std::wstring& key, std::unique_ptr<TSImage> image) {
  if (!image) return nullptr;
  // counter_ is shared with AddResourceImage, so generated names and ids grow across both.
  const std::wstring name = key.empty() ? std::to_wstring(++counter_) : key;
  TSImage* raw = image.get();
  const auto existing = files_.find(name);
  if (existing != files_.end()) {
    // Replacing destroys the old image; the count is unchanged, so nothing is evicted.
    existing->second.image = std::move(image);
    usage_.splice(usage_.end(), usage_, existing->second.use);
    return raw;
  }
  // Evicting the front, the least recently used key, keeps at most kMaxFileImages entries.
  if (files_.size() >= kMaxFileImages && !usage_.empty()) {
    files_.erase(usage_.front());
    usage_.pop_front();
  }
  usage_.push_back(name);
  // List iterators survive other inserts and erases, so the entry can later splice or erase its
  // own node.
  files_[name] = FileEntry{std::move(image), std::prev(usage_.end())};
  return raw;
}

TSImage* TSResourceCache::AddResourceImage(int id, std::unique_ptr<TSImage> image) {
  if (!image) return nullptr;
  // A nonzero id that is already present replaces and destroys the old image.
  if (id == 0) id = ++counter_;
  TSImage* raw = image.get();
  resources_[id] = std::move(image);
  return raw;
}

void TSResourceCache::RemoveImage(const std::wstring& key) {
  const auto it = files_.find(key);
  if (it == files_.end()) return;
  // The node is erased through the entry's iterator before the entry itself goes.
  usage_.erase(it->second.use);
  files_.erase(it);
}

void TSResourceCache::RemoveFileImages() {
  // Both are cleared together so usage_ never names a key missing from files_.
  files_.clear();
  usage_.clear();
}

}  // namespace Tessera
