// Shared pieces of the ActiveX host tests: the test control DLL and its log,
// OLE for the test's thread, and a skinned window built from skin text.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/ui/activex/test_control/TestControl.h"
#include "tests/support/TestControls.h"
#include "ui/controls/ActiveX.h"
#include "ui/controls/Tags.h"
#include "ui/core/SkinBuilder.h"

namespace Tessera {
namespace activex_test {

// The test control DLL, in Windows form.
inline std::wstring ControlDll() { return kimzu_test::BuildPath("tests/kimzu_test_control.dll"); }

inline std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The test control module and its exports (loaded once for the process).
class TestControlDll {
 public:
  static TestControlDll& Get() {
    static TestControlDll dll;
    return dll;
  }
  bool loaded() const { return setup_ != nullptr && log_ != nullptr && live_ != nullptr && window_ != nullptr; }
  // Clears the log; later objects take |misc| and |mode|.
  void Setup(DWORD misc, DWORD mode) { setup_(misc, mode); }
  // The calls received since the last Setup, one an entry.
  std::vector<std::string> Log() const {
    const int size = log_(nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    log_(&text[0], size);
    text.resize(static_cast<size_t>(size) - 1);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
      lines.push_back(Narrow(text.substr(start, end - start)));
    return lines;
  }
  LONG Live() const { return live_(); }
  HWND Window() const { return window_(); }

 private:
  TestControlDll() {
    module_ = ::LoadLibraryW(ControlDll().c_str());
    if (module_ == nullptr) return;
    setup_ = reinterpret_cast<TestControlSetupFn>(::GetProcAddress(module_, "TestControlSetup"));
    log_ = reinterpret_cast<TestControlLogFn>(::GetProcAddress(module_, "TestControlLog"));
    live_ = reinterpret_cast<TestControlLiveFn>(::GetProcAddress(module_, "TestControlLive"));
    window_ = reinterpret_cast<TestControlWindowFn>(::GetProcAddress(module_, "TestControlWindow"));
  }
  HMODULE module_ = nullptr;  // kept for the process, as the host keeps it
  TestControlSetupFn setup_ = nullptr;
  TestControlLogFn log_ = nullptr;
  TestControlLiveFn live_ = nullptr;
  TestControlWindowFn window_ = nullptr;
};

// The position of |entry| in |log|, or -1.
inline int IndexOf(const std::vector<std::string>& log, const std::string& entry) {
  const auto it = std::find(log.begin(), log.end(), entry);
  return it == log.end() ? -1 : static_cast<int>(it - log.begin());
}

// How many entries of |log| start with |prefix|.
inline int CountPrefix(const std::vector<std::string>& log, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : log) n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
  return n;
}

// The whole log, for failure messages.
inline std::string Joined(const std::vector<std::string>& log) {
  std::string all;
  for (const std::string& line : log) all += line + "; ";
  return all;
}

// OLE on the test's thread, and the test control with a fresh log.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    ASSERT_TRUE(Dll().loaded()) << "cannot load " << Narrow(ControlDll());
    Dll().Setup(0, 0);
  }
  void TearDown() override {
    kimzu_test::PumpMessages();
    ::OleUninitialize();
  }
  static TestControlDll& Dll() { return TestControlDll::Get(); }
};

// The attributes that load the test control from its DLL without registration.
inline std::string ModuleAttributes() {
  return "modulename=\"" + Narrow(ControlDll()) + "\" clsid=\"" + Narrow(KIMZU_TEST_CONTROL_CLSID) + "\"";
}

// A 600 x 400 skinned window built from |skin|, its sink registered, shown and painted.
class SkinWindow {
 public:
  explicit SkinWindow(const std::string& skin, bool show = true) {
    hwnd_ = window_.Create(nullptr, L"activex", WS_POPUP, 0, 50, 50, 600, 400);
    TSSkinBuilder builder(ControlTags());
    window_.manager().AttachRoot(builder.BuildSkinFromText(&window_.manager(), nullptr, skin, ""));
    window_.manager().AddNotifySink(&window_);
    if (show) {
      ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
      Paint();
    }
  }
  ~SkinWindow() {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
  }
  SkinWindow(const SkinWindow&) = delete;
  SkinWindow& operator=(const SkinWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  test::TestWindow& window() { return window_; }
  TSAnimationManager& manager() { return window_.manager(); }
  // The control with |id| cast to |code|, or null.
  template <typename T>
  T* Control(int id, int code) {
    TSControl* c = manager().ControlById(id);
    return c != nullptr ? static_cast<T*>(c->CastTo(code)) : nullptr;
  }
  // Repaints the whole window now (and runs what the paint posted).
  void Paint() {
    ::InvalidateRect(hwnd_, nullptr, FALSE);
    ::UpdateWindow(hwnd_);
    kimzu_test::PumpMessages();
    ::UpdateWindow(hwnd_);
  }
  // The window's pixel on screen (0x00RRGGBB).
  DWORD WindowPixel(int x, int y) {
    HDC dc = ::GetDC(hwnd_);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(hwnd_, dc);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  // How many notifications of |type| |sender| sent.
  int Sent(int type, TSControl* sender) const {
    int n = 0;
    for (size_t i = 0; i < window_.notifications.size(); ++i)
      n += window_.notifications[i] == type && window_.senders[i] == sender ? 1 : 0;
    return n;
  }

 private:
  test::TestWindow window_;
  HWND hwnd_ = nullptr;
};

// The test control's colour as WindowPixel gives it (0x00RRGGBB).
constexpr DWORD kControlPixel = (GetRValue(KIMZU_TEST_CONTROL_COLOUR) << 16) |
                                (GetGValue(KIMZU_TEST_CONTROL_COLOUR) << 8) | GetBValue(KIMZU_TEST_CONTROL_COLOUR);

// A skin with one ActiveX control (id 1) at 10,20 of size 400 x 200.
inline std::string OneControlSkin(const std::string& attributes) {
  return "<Window size=\"600,400\"><VerticalLayout inset=\"10,20,0,0\">"
         "<ActiveX id=\"1\" width=\"400\" height=\"200\" " +
         attributes + "/></VerticalLayout></Window>";
}

}  // namespace activex_test
}  // namespace Tessera
