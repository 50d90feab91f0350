// Tests of the start-up helpers: the title rule and the home page address.
#include "app/VelmoApp.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace Tessera {
namespace {

using kimzu_test::DataModule;

TEST(LoadWindowTitle, FollowsTheStringTableOfTheModule) {
  DataModule kimzu(kimzu_test::ShipExe());
  ASSERT_NE(nullptr, kimzu.get());
  EXPECT_EQ(L"VelmoTV", LoadWindowTitle(kimzu.get()));

  // This test program has string 1000, in the same block as 1001, but not 1001.
  EXPECT_EQ(L"", LoadWindowTitle(::GetModuleHandleW(nullptr)));

  // The fake browser has no strings at all.
  DataModule browser(kimzu_test::BuildPath("tests/fakes/fake_browser.exe"));
  ASSERT_NE(nullptr, browser.get());
  EXPECT_EQ(L"1001", LoadWindowTitle(browser.get()));
}

TEST(HomePageAddress, IsPlainHttpWithBothChannelKeysInOrder) {
  // The tests are built with the default home host, 127.0.0.1.
  EXPECT_EQ(L"http://127.0.0.1/?channel_code=034174&channel_key=5e0c3a9d71b24f86a0d9c3e2b7f41a68", HomePageAddress());
}

}  // namespace
}  // namespace Tessera
