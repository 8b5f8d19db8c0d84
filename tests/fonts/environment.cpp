/*
 * Before any test, installs UnexpectedError as the error decision, so stray RuntimeErrors fail
 * tests.
 */
#include "support.h"

namespace {
class FontTestEnvironment : public ::testing::Environment {
    void SetUp() override { screen::SetErrorDecision(fonttest::UnexpectedError); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new FontTestEnvironment);
}  // namespace
