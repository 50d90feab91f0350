// TSDrawWnd: a snapshot of another native window's client area.
#include "ui/controls/DrawWnd.h"

#include "ui/core/Accessible.h"

namespace Tessera {

TSDrawWnd::~TSDrawWnd() { DropSnapshot(); }

// Releases the snapshot in the order GDI needs: the original bitmap is selected back into the
// memory DC before the DC is deleted, so bitmap_ is no longer selected when it is deleted. The
// reset fields make HasSnapshot false and SnapshotSize 0 x 0.
void TSDrawWnd::DropSnapshot() {
  if (dc_ != nullptr) {
    ::SelectObject(dc_, oldBitmap_);
    ::DeleteDC(dc_);
  }
  if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  oldBitmap_ = nullptr;
  size_ = SIZE{0, 0};
}

void TSDrawWnd::SetNativeWindow(HWND hwnd) {
  // The old snapshot is dropped and the new source is stored before any check, so a failed capture
  // still leaves SnapshotSource set but no snapshot.
  DropSnapshot();
  source_ = hwnd;
  RECT client;
  if (hwnd == nullptr || !::IsWindow(hwnd) || !::GetClientRect(hwnd, &client)) return;
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // A 0 x 0 compatible bitmap would be a 1 x 1 monochrome one: keep nothing.
  if (width <= 0 || height <= 0) return;
  HDC source = ::GetDC(hwnd);
  if (source == nullptr) return;
  HDC dc = ::CreateCompatibleDC(source);
  // The bitmap is made compatible with the window DC rather than the memory DC, because a new
  // memory DC holds a 1 x 1 monochrome bitmap.
  HBITMAP bitmap = dc != nullptr ? ::CreateCompatibleBitmap(source, width, height) : nullptr;
  // dc_ and bitmap_ take ownership only when both exist. A DC without a bitmap is deleted, and the
  // window DC is released on every path past GetDC.
  if (bitmap != nullptr) {
    dc_ = dc;
    bitmap_ = bitmap;
    oldBitmap_ = ::SelectObject(dc_, bitmap_);
    ::BitBlt(dc_, 0, 0, width, height, source, 0, 0, SRCCOPY);
    size_ = SIZE{width, height};
  } else if (dc != nullptr) {
    ::DeleteDC(dc);
  }
  ::ReleaseDC(hwnd, source);
  Invalidate();
}

void TSDrawWnd::Paint(HDC dc, const RECT& area) {
  RECT part;
  // Nothing is painted while hidden or when the area misses the control. part, the overlap,
  // becomes the clip.
  if (!IsVisible() || !::IntersectRect(&part, &area, &position_)) return;
  if (dc_ != nullptr) {
    // SaveDC/RestoreDC undo the clip and stretch mode. For example, a 200 x 100 snapshot painted
    // into a 400 x 50 rectangle is doubled in width and halved in height.
    const int save = ::SaveDC(dc);
    ::IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
    const int oldMode = ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchBlt(dc, position_.left, position_.top, position_.right - position_.left,
                 position_.bottom - position_.top, dc_, 0, 0, size_.cx, size_.cy, SRCCOPY);
    ::SetStretchBltMode(dc, oldMode);
    ::RestoreDC(dc, save);
  }
  // Children paint after the snapshot, so they lie on top. They paint even when there is no
  // snapshot.
  TSContainer::Paint(dc, area);
}

void TSDrawWnd::DescribeAccess(TSAccessInfo& info) const { info.role = ROLE_SYSTEM_GRAPHIC; }

const TSAttributeTable& TSDrawWnd::Attributes() {
  static const TSAttributeTable table(L"TSDrawWnd", &TSContainer::Attributes(), {});
  return table;
}

}  // namespace Tessera
