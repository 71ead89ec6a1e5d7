#pragma once

// A fixture for tests that load the sample models through the warehouse as the game does: the
// source tree's sample data (AFL2_SAMPLE_DATA) and the build's generated data
// (AFL2_GENERATED_DATA, over it) mounted as "DATA", the null render device and the
// render-animation library started. A test that overrides SetUp or TearDown calls these.

#include <gtest/gtest.h>

#include <string>

#include "engine/filesystem/filepath.h"
#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/renderanim.h"
#include "support/renderdevice.h"

namespace testsupport
{
class SampleModelTest : public ::testing::Test
{
protected:
    static constexpr const char* kSampleSource = "sample-models-sample";
    static constexpr const char* kGeneratedSource = "sample-models-generated";

    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kSampleSource, AFL2_SAMPLE_DATA, 0));
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kGeneratedSource, AFL2_GENERATED_DATA, 1));
        ASSERT_TRUE(StartTestDevice(false, 64, 64, reason)) << reason;
        ASSERT_TRUE(ra::Startup("Data:"));
    }
    void TearDown() override
    {
        Inv::Warehouse::Instance().Flush();
        ra::Shutdown();
        StopTestDevice();
        fs::FilePath::RemoveAlias("DATA", kGeneratedSource);
        fs::FilePath::RemoveAlias("DATA", kSampleSource);
    }
};
}  // namespace testsupport
