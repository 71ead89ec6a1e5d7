#pragma once

// Starts the render device for a test: the null back end, or the GL back end (OpenGL through
// EGL on the software rasteriser) in a window-sized frame. A test that needs GL starts with
// AFL2_REQUIRE_GL(width, height): it is skipped, naming EGL's error, on a machine without an EGL
// device, and fails when GL is there but the device does not start. When no "DATA" alias is
// defined, the source tree's data folder (AFL2_SOURCE_DIR) is mounted as "DATA" for the
// shaders until StopTestDevice.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/nullhardware.h"
#include "engine/prismel/offscreenstart.h"

namespace testsupport
{
inline constexpr const char* kRenderTestDataSource = "render-test-data";

// Mounts <AFL2_SOURCE_DIR>/data/GameAssets/Data as "DATA" when no "DATA" alias is defined.
inline void MountRenderTestData()
{
    const char* root = getenv("AFL2_SOURCE_DIR");
    if (root != nullptr && !fs::FilePath::IsAliasDefined("DATA"))
    {
        fs::FilePath::AddAlias("DATA", kRenderTestDataSource,
                               std::string(root) + "/data/GameAssets/Data", 0);
    }
}

// Stops any running device, inspects the devices and starts the null or the GL adapter with a
// windowed mode of width x height. The rasteriser gets `threads` threads unless the
// environment says otherwise. False with the reason when it cannot.
inline bool StartTestDevice(bool gl, int32_t width, int32_t height, std::string& skipReason,
                            const char* threads = "0")
{
    // By default the rasteriser draws on the calling thread: no threads of its own are left
    // running for the leak checker to stop at exit (that stop can fail while they run).
    setenv("LP_NUM_THREADS", threads, 0);
    MountRenderTestData();
    return pm::StartOffscreenDevice(gl, width, height, skipReason);
}

inline void StopTestDevice()
{
    pm::Device::Shutdown();
    fs::FilePath::RemoveAlias("DATA", kRenderTestDataSource);
}
}  // namespace testsupport

// Starts the GL device at width x height or skips the test without an EGL device.
#define AFL2_REQUIRE_GL(width, height) AFL2_REQUIRE_GL_THREADS("0", (width), (height))

// The same with LP_NUM_THREADS `threads` unless the environment gives it.
#define AFL2_REQUIRE_GL_THREADS(threads, width, height)                                      \
    do                                                                                       \
    {                                                                                        \
        std::string afl2GlReason;                                                            \
        if (!testsupport::StartTestDevice(true, (width), (height), afl2GlReason, (threads))) \
        {                                                                                    \
            if (!pm::Device::GetGLUnavailableReason().empty())                               \
            {                                                                                \
                GTEST_SKIP() << afl2GlReason;                                                \
            }                                                                                \
            FAIL() << afl2GlReason;                                                          \
        }                                                                                    \
    } while (false)
