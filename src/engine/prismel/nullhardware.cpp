/*
 * Builds the built-in adapter table and holds the current table in a single static object.
 * GetNullHardware reads that object and SetNullHardware assigns over it, so a reference taken
 * earlier shows the new table too.
 */
#include "engine/prismel/nullhardware.h"

namespace pm
{
namespace
{
struct ModeSize
{
    int32_t width;
    int32_t height;
};

constexpr ModeSize kStandardSizes[] = {
    {640, 480},  {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 768},
    {1280, 800}, {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},  {1440, 900},
    {1600, 900}, {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440},
};
constexpr ModeSize kSixteenBitSizes[] = {{640, 480}, {800, 600}, {1024, 768}};

NullHardware& Current()
{
    // Built at the first call, whichever of the two accessors makes it.
    static NullHardware hardware = NullHardware::Standard();
    return hardware;
}
}  // namespace

NullHardware NullHardware::Standard()
{
    NullAdapter adapter;
    adapter.info.name = "Null Render Device";
    adapter.info.description = "AFL2 null render device (no output)";
    // The three 16-bit modes come first in the list, followed by the 18 32-bit modes, 21 in all.
    for (const ModeSize& size : kSixteenBitSizes)
    {
        adapter.info.modes.push_back({size.width, size.height, 16});
    }
    for (const ModeSize& size : kStandardSizes)
    {
        adapter.info.modes.push_back({size.width, size.height, 32});
    }
    adapter.info.maxAntiAliasing = 4;
    adapter.caps.deviceName = adapter.info.name;
    adapter.caps.videoMemoryMB = 1024;
    adapter.caps.capabilityLevelA = 0;
    adapter.caps.capabilityLevelB = 3;
    adapter.caps.featureFlags = 0x6;

    NullHardware hardware;
    hardware.adapters.push_back(adapter);
    return hardware;
}

void SetNullHardware(const NullHardware& hardware)
{
    Current() = hardware;
}

const NullHardware& GetNullHardware()
{
    return Current();
}
}  // namespace pm
