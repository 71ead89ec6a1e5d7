#pragma once

// Starting the render device for a frame that stays off-screen: the tools that draw pictures,
// the benchmarks and the tests. Main thread.

#include <cstdint>
#include <string>

namespace pm
{
// Stops any running device, inspects the devices (asking for the GL adapter when `gl`) and
// starts the first GL or null adapter on the shader folder "DATA:Shaders" with a windowed
// 32-bit mode of width x height. False with the reason when it cannot ("no EGL device: ..."
// when the GL adapter is missing); no device runs then.
bool StartOffscreenDevice(bool gl, int32_t width, int32_t height, std::string& reason);
}  // namespace pm
