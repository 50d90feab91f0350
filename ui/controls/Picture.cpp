// TSPicture: a still picture or an animated GIF, stretched over the control.
#include "ui/controls/Picture.h"

#include <new>
#include <utility>

#include "base/Files.h"
#include "ui/core/Accessible.h"
#include "ui/core/AnimationManager.h"
#include "ui/core/Image.h"
#include "ui/core/Render.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {

// The stop event starts unsignalled; the thread object is bound to PlaybackProc with this as owner
// but not started. If the event cannot be made, Load shows an animation's first frame only.
TSPicture::TSPicture()
    : stopEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_(this, &TSPicture::PlaybackProc) {
  ::InitializeCriticalSection(&lock_);
}

// StopPlayback joins the thread before the critical section is deleted, since the thread takes the
// lock for every frame.
TSPicture::~TSPicture() {
  StopPlayback();
  ::DeleteCriticalSection(&lock_);
}

// --- Loading ------------------------------------------------------------------------------

bool TSPicture::LoadFromMemory(const unsigned char* data, size_t size) {
  // Load has already released the old picture even when it fails, so the invalidation also clears
  // it from the screen.
  const bool loaded = Load(data, size);
  Invalidate();
  return loaded;
}

bool TSPicture::Load(const unsigned char* data, size_t size) {
  // Releasing first means every failing return below leaves no picture rather than the previous
  // one.
  Release();
  if (data == nullptr || size == 0) return false;
  const DWORD background = PictureBackground();
  int width = 0;
  int height = 0;
  std::vector<TSPictureFrame> frames;
  if (IsGif(data, size)) {
    TSGifLayout layout;
    if (!WalkGif(data, size, layout) || layout.frames.empty()) return false;
    // The product is taken in 64 bits, so 40000 x 40000 = 1600000000 pixels is compared without
    // overflowing int.
    if (static_cast<long long>(layout.width) * layout.height > kPictureMaxPixels) return false;
    frames = DecodeGifFrames(data, size, layout);
    width = layout.width;
    height = layout.height;
  } else {
    std::unique_ptr<TSImage> image = DecodeImage(data, size, 0);
    if (!image || static_cast<long long>(image->width) * image->height > kPictureMaxPixels) return false;
    ::GdiFlush();
    try {
      TSPictureFrame still;
      still.width = width = image->width;
      still.height = height = image->height;
      // A failed allocation of width x height pixels returns false instead of letting bad_alloc
      // leave Load.
      still.pixels.assign(image->bits, image->bits + static_cast<size_t>(width) * height);
      frames.push_back(std::move(still));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  if (frames.empty()) return false;
  const bool animated = frames.size() > 1;
  {
    CriticalSectionLock lock(&lock_);
    if (!player_.Reset(width, height, background, std::move(frames))) return false;
    // A still picture is stepped once under the lock so the canvas holds its frame; without a stop
    // event no thread is started and an animation stays on its first frame.
    if (!animated || !stopEvent_) {
      // A still picture (or an animation that could not be stopped): its first frame, once.
      player_.Step();
      ++steps_;
    }
  }
  // The event is reset and the flag cleared before starting, so an earlier stop cannot end the new
  // thread's loop at once.
  if (animated && stopEvent_) {
    ::ResetEvent(stopEvent_.Get());
    ::InterlockedExchange(&stopRequested_, 0);
    // When no thread runs, the animation falls back to one step, shown like a still picture.
    if (!thread_.Start() || !thread_.HasThread()) {
      CriticalSectionLock lock(&lock_);
      player_.Step();
      ++steps_;
    }
  }
  return true;
}

bool TSPicture::LoadSource() {
  ImageDescription d;
  d.Parse(stateImages_[kImgNormal]);
  if (d.name.empty()) return false;
  std::vector<unsigned char> bytes;
  // A resource type makes the name a resource id in the cached module; 0, negative or unparsed ids
  // are refused, and the locked resource memory goes straight to Load.
  if (!d.resType.empty()) {
    const HINSTANCE module = TSResourceCache::Instance().GetModuleInstance();
    const int id = ParseInt(d.name);
    if (id <= 0) return false;
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(id), d.resType.c_str());
    if (resource == nullptr) return false;
    HGLOBAL loaded = ::LoadResource(module, resource);
    const unsigned char* data = loaded != nullptr ? static_cast<const unsigned char*>(::LockResource(loaded)) : nullptr;
    const DWORD size = ::SizeofResource(module, resource);
    if (data == nullptr || size == 0) return false;
    return Load(data, size);
  }
  const std::wstring& folder = TSResourceCache::Instance().resourceFolder();
  // A relative name is joined to the resource folder; an absolute name, or any name when there is
  // no folder, is used as it stands.
  const std::wstring path = IsAbsolutePath(d.name) || folder.empty() ? d.name : JoinPath(folder, d.name);
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size;
  // Empty files, failed size queries and files over kMaxFileSize (16 MiB) are refused before
  // allocating, which also keeps the size within ReadFile's DWORD.
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > kMaxFileSize) return false;
  try {
    bytes.resize(static_cast<size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    return false;
  }
  DWORD read = 0;
  // A short read counts as failure.
  if (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
      read != bytes.size()) {
    return false;
  }
  return Load(bytes.data(), bytes.size());
}

void TSPicture::Release() {
  // Playback stops before the lock is taken, because the joining thread needs that lock.
  StopPlayback();
  CriticalSectionLock lock(&lock_);
  player_.Reset(0, 0, 0, std::vector<TSPictureFrame>());
  steps_ = 0;
}

// --- Playback ------------------------------------------------------------------------------

void TSPicture::StopPlayback() {
  if (!thread_.HasThread()) return;
  ::InterlockedExchange(&stopRequested_, 1);
  if (stopEvent_) ::SetEvent(stopEvent_.Get());
  thread_.Join();  // never with the lock held: the thread takes it for every frame
  // The event and flag are reset after the join so a later Load can start a thread that runs.
  if (stopEvent_) ::ResetEvent(stopEvent_.Get());
  ::InterlockedExchange(&stopRequested_, 0);
}

void TSPicture::PlaybackProc(void* owner) { static_cast<TSPicture*>(owner)->Playback(); }

void TSPicture::Playback() {
  // Each turn steps one frame and copies the target under the lock, then invalidates outside it.
  while (stopRequested_ == 0) {
    int delay;
    HWND window;
    RECT rect;
    {
      CriticalSectionLock lock(&lock_);
      delay = player_.Step();
      ++steps_;
      window = targetWindow_;
      rect = targetRect_;
    }
    // Only the UI thread paints: a plain invalidation, never the manager's
    // repaint (which paints a layered window at once, on this thread).
    if (window != nullptr && rect.right > rect.left && rect.bottom > rect.top) {
      ::InvalidateRect(window, &rect, FALSE);
    }
    // A frame delay of 0 or less is played as 100 ms, so zero-delay frames do not spin the thread.
    if (delay <= 0) delay = 100;
    // Any result but a timeout, the stop event or a failed wait, ends the loop.
    if (::WaitForSingleObject(stopEvent_.Get(), static_cast<DWORD>(delay)) != WAIT_TIMEOUT) break;
  }
}

bool TSPicture::IsPlaying() const { return thread_.HasThread() && thread_.running(); }

SIZE TSPicture::CanvasSize() const {
  CriticalSectionLock lock(&lock_);
  return SIZE{player_.width(), player_.height()};
}

DWORD TSPicture::CanvasPixel(int x, int y) const {
  CriticalSectionLock lock(&lock_);
  // The bounds and the pixel are read under one lock, so a concurrent Release cannot change the
  // size between them.
  if (x < 0 || y < 0 || x >= player_.width() || y >= player_.height()) return 0;
  return player_.At(x, y);
}

int TSPicture::CurrentFrame() const {
  CriticalSectionLock lock(&lock_);
  return player_.current();
}

int TSPicture::StepCount() const {
  CriticalSectionLock lock(&lock_);
  return steps_;
}

void TSPicture::UpdateTarget() {
  CriticalSectionLock lock(&lock_);
  // Window and rectangle change together under the lock so the thread reads a matching pair;
  // without a manager the thread invalidates nothing.
  targetWindow_ = manager_ != nullptr ? manager_->window() : nullptr;
  targetRect_ = position_;
}

// --- TSControl -------------------------------------------------------------------------------

void TSPicture::Paint(HDC dc, const RECT& area) {
  RECT part;
  if (!IsVisible() || !::IntersectRect(&part, &area, &position_)) return;
  {
    CriticalSectionLock lock(&lock_);
    // The canvas is copied under the lock so the thread cannot step a frame mid-copy; a 100x50
    // canvas in a 200x100 control is stretched to twice its size, COLORONCOLOR dropping rather
    // than blending pixels.
    if (const DWORD* pixels = player_.canvas()) {
      const int save = ::SaveDC(dc);
      ::IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
      const int oldMode = ::SetStretchBltMode(dc, COLORONCOLOR);
      const BITMAPINFO info = TopDownDibInfo(player_.width(), player_.height());
      ::StretchDIBits(dc, position_.left, position_.top, position_.right - position_.left,
                      position_.bottom - position_.top, 0, 0, player_.width(), player_.height(), pixels, &info,
                      DIB_RGB_COLORS, SRCCOPY);
      ::SetStretchBltMode(dc, oldMode);
      ::RestoreDC(dc, save);
    }
  }
  // The button's own painting follows, over the canvas.
  TSButton::Paint(dc, area);
}

void TSPicture::PaintStateImage(HDC dc) {
  // The normal image is the picture's source, shown through the canvas.
  std::wstring source;
  // The source is hidden while the base paints state images, so it is not drawn a second time as a
  // button image; it is swapped back afterwards.
  source.swap(stateImages_[kImgNormal]);
  TSButton::PaintStateImage(dc);
  stateImages_[kImgNormal].swap(source);
}

void TSPicture::Place(int l, int t, int r, int b) {
  const RECT work = BeginPlace(l, t, r, b);
  // The target is set before loading, so a thread started by LoadSource invalidates the new
  // rectangle.
  UpdateTarget();
  if (loadPending_) {
    // The flag is cleared before loading, so a failed source is not read again at every placement.
    loadPending_ = false;
    LoadSource();
  }
  PlaceHorizontal(work);
}

void TSPicture::Attach(TSAnimationManager* manager) {
  TSButton::Attach(manager);
  // After the base Attach, manager_ is the new manager, and the target follows it.
  UpdateTarget();
}

const TSAttributeTable& TSPicture::Attributes() {
  static const TSAttribute kOwn[] = {
      {L"normalimage", TSValueKind::kImage, TS_DOC(L""),
       TS_DOC(L"the picture file (an animated GIF plays), read at the next placement; empty shows nothing"),
       [](TSControl& c, const std::wstring& v, int) {
         TSPicture& p = As<TSPicture>(c);
         // Setting the same description again marks nothing pending, so the picture is not
         // reloaded.
         if (v != p.stateImages_[kImgNormal]) {
           // A new source is read at the next placement; no source shows nothing.
           p.loadPending_ = !v.empty();
           if (v.empty()) p.Release();
         }
         TSButton::Attributes().Set(c, L"normalimage", v);
       }},
  };
  static const TSAttributeTable table(L"TSPicture", &TSButton::Attributes(), kOwn);
  return table;
}

void TSPicture::DescribeAccess(TSAccessInfo& info) const {
  // A picture; one that reports clicks is a button.
  TSButton::DescribeAccess(info);
  // Without a click notification the picture is a graphic with no default action.
  if (!TestNotify(kNotifyClick)) {
    info.role = ROLE_SYSTEM_GRAPHIC;
    info.action.clear();
  }
}

}  // namespace Tessera
