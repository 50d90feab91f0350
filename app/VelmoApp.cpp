// TSVelmoApp: start-up, single instance and shutdown.
#include "app/VelmoApp.h"

#include <ole2.h>
#include <shellapi.h>

#include <memory>

#include "app/BuildConfig.h"
#include "app/StartupMark.h"
#include "app/VelmoWnd.h"
#include "ui/core/ResourceCache.h"

namespace Tessera {

const wchar_t kSingleInstanceEventName[] = L"velmo@Velmo";

namespace {

const UINT kTitleStringId = 1001;
// WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, not visible.
const DWORD kMainWindowStyle = 0x06CF0000;

}  // namespace

std::wstring HomePageAddress() {
  return std::wstring(L"http://") + KIMZU_HOME_HOST +
         L"/?channel_code=034174&channel_key=5e0c3a9d71b24f86a0d9c3e2b7f41a68";
}

void OpenHomePage() {
  ::ShellExecuteW(nullptr, nullptr, HomePageAddress().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::wstring LoadWindowTitle(HINSTANCE module) {
  wchar_t buffer[512] = {};
  const int n = ::LoadStringW(module, kTitleStringId, buffer, 512);
  if (n > 0) return std::wstring(buffer, n);
  // Strings are stored sixteen to a block; block (id / 16) + 1 holds this one.
  const WORD block = static_cast<WORD>(kTitleStringId / 16 + 1);
  if (::FindResourceW(module, MAKEINTRESOURCEW(block), MAKEINTRESOURCEW(6) /* RT_STRING */) != nullptr) {
    return std::wstring();
  }
  return L"1001";
}

TSVelmoApp::~TSVelmoApp() {
  if (oleInitialized_) ::OleUninitialize();
  singleInstanceEvent_.Reset();
}

bool TSVelmoApp::Initialize(HINSTANCE instance) {
  WriteStartupMark("main");
  WriteStartupStep("main");
  // The result is not needed: a failure only matters to embedded browsers.
  ::OleInitialize(nullptr);
  oleInitialized_ = true;
  WriteStartupMark("ole");
  WriteStartupStep("ole");
  instance_ = instance;
  TSResourceCache::Instance().SetModuleInstance(instance);

  singleInstanceEvent_.Reset(::CreateEventW(nullptr, FALSE, FALSE, kSingleInstanceEventName));
  const bool anotherRuns = singleInstanceEvent_.IsValid() && ::GetLastError() == ERROR_ALREADY_EXISTS;
  OpenHomePage();
  WriteStartupMark("home");
  WriteStartupStep("home");
  if (anotherRuns) return false;

  std::unique_ptr<TSVelmoWnd> window(new (std::nothrow) TSVelmoWnd());
  if (!window) return false;
  const std::wstring title = LoadWindowTitle(instance);
  if (window->Create(nullptr, title.c_str(), kMainWindowStyle, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                     CW_USEDEFAULT) == nullptr) {
    return false;
  }
  // The window owns the object from here on; it deletes itself when it is gone.
  window.release();
  return true;
}

}  // namespace Tessera
