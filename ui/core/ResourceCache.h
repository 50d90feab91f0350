// TSResourceCache: the process-wide module instance, resource folder and
// image cache.
#pragma once

#include <windows.h>

#include <list>
#include <map>
#include <memory>
#include <string>

#include "ui/core/Image.h"

namespace Tessera {

// TSResourceCache is created on first use and lives until process exit. It
// records the module that resources come from and keeps decoded images:
// resource images by id without limit, file images by key with at most
// kMaxFileImages, the least recently used leaving first.
class TSResourceCache {
 public:
  // The one cache of the process.
  static TSResourceCache& Instance();

  // The module that resources are loaded from.
  HINSTANCE GetModuleInstance() const { return instance_; }
  void SetModuleInstance(HINSTANCE instance) { instance_ = instance; }
  // The folder that relative image paths are resolved against.
  const std::wstring& resourceFolder() const { return folder_; }
  void SetResourceFolder(const std::wstring& folder) { folder_ = folder; }

  // The image of resource |id| of |type| ("PNG", "BMP", ...), loaded on first use.
  TSImage* GetResourceImage(int id, const std::wstring& type, DWORD mask);
  // The image of file |key| (a path), loaded on first use; "encrypt" files are unscrambled.
  TSImage* GetFileImage(const std::wstring& key, bool encrypt);
  // Adds an image under |key| (an empty key takes the next counter value).
  TSImage* AddImage(const std::wstring& key, std::unique_ptr<TSImage> image);
  // Adds a resource image under |id| (0 takes the next counter value).
  TSImage* AddResourceImage(int id, std::unique_ptr<TSImage> image);
  // Drops the file image |key|.
  void RemoveImage(const std::wstring& key);
  // Drops every file image: the next look-up reads each file again (a skin
  // viewer does this after an image beside the skin changed).
  void RemoveFileImages();
  // Number of file images held.
  size_t FileImageCount() const { return files_.size(); }
  // True when the file image |key| is held.
  bool HasFileImage(const std::wstring& key) const { return files_.count(key) != 0; }

  static constexpr size_t kMaxFileImages = 1000;

 private:
  TSResourceCache() = default;
  TSResourceCache(const TSResourceCache&) = delete;
  TSResourceCache& operator=(const TSResourceCache&) = delete;

  HINSTANCE instance_ = nullptr;
  std::wstring folder_;
  std::map<int, std::unique_ptr<TSImage>> resources_;
  // A file image and its place in the usage list.
  struct FileEntry {
    std::unique_ptr<TSImage> image;
    std::list<std::wstring>::iterator use;
  };
  std::map<std::wstring, FileEntry> files_;
  std::list<std::wstring> usage_;  // file keys, oldest first
  int counter_ = 0;
};

}  // namespace Tessera
