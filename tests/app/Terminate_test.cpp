// Kimzu.exe's default terminate handler: the runtime's message, with the
// exception's type as the compiler names it, and the process ends.
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

namespace {

// Ends the process through std::terminate while |thrown| is the exception
// being handled (or with none, when |kind| is 0).
void TerminateWith(int kind) {
  try {
    if (kind == 1) throw std::runtime_error("the reason");
    if (kind == 2) throw 42;
  } catch (...) {
    std::terminate();
  }
  std::terminate();
}

struct TerminateCase {
  int kind;
  const char* message;  // what the handler writes (gtest's simple regular expression)
};

class TerminateHandlerTest : public ::testing::TestWithParam<TerminateCase> {};

TEST_P(TerminateHandlerTest, SaysWhatEndedTheProgramAndEndsIt) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(TerminateWith(GetParam().kind), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminateHandlerTest,
    ::testing::Values(
        TerminateCase{0, "^terminate called without an active exception"},
        // A standard exception also says what happened.
        TerminateCase{1, "^terminate called after throwing an instance of 'St13runtime_error'\\s+what\\(\\):  the reason"},
        TerminateCase{2, "^terminate called after throwing an instance of 'i'"}),
    [](const ::testing::TestParamInfo<TerminateCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
