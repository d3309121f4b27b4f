#pragma once

#include "fake_engine.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestro::testing {

// Every test starts with a freshly installed fake and ends by checking that the engine saw no
// protocol fault (double release, use of a released handle, oversized buffer).
class FakeEngineTest : public ::testing::Test {
protected:
    void SetUp() override { fake().install(); }
    void TearDown() override { EXPECT_THAT(fake().faults(), ::testing::IsEmpty()); }
};

} // namespace kestro::testing
