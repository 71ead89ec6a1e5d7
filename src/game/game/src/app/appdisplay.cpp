/*
 * Turns the stored display settings into a running renderer and keeps the stored quality levels
 * within what the hardware carries. SetUpDisplay drives it: settings are loaded, a device is
 * picked from the renderer's list, size and anti-aliasing are settled against that device, and the
 * mode is set, with the desktop mode as fallback. Only then are the device's capabilities read,
 * because the quality levels and the device name written back depend on them. The quality table is
 * shared by the fitting, by the recommendation made on a first start and by the public query
 * functions. The one state kept between calls is the id of the gamma callback, which
 * ShutdownDisplay needs.
 */
#include "game/game/src/app/appdisplay.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/util/configfile.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appsettings.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/frontend/scaleformfrontend/hardwareclassification.h"

namespace AppDisplay
{
namespace
{
constexpr uint32_t kTitleId = 2855;
constexpr uint32_t kNoHardwareId = 2850;
constexpr uint32_t kSetupFailedId = 2852;
constexpr uint32_t kNoFullscreenModeId = 2853;
constexpr uint32_t kNoWorkingModeId = 2854;
constexpr int32_t kDefaultGammaLevel = 3;
// Cuts the name both when it is read from a settings file and when it is written back.
constexpr size_t kMaxDeviceNameLength = 256;

// One requirement row: (a) video tier, (b) capability level B, (c) memory tier, (d) unused,
// (e) capability level A.
struct Row
{
    // The table fills these by position, so their order must stay that of the rows. `levelA` is 0
    // in every row.
    int32_t video, levelB, memory, unused, levelA;
};

// `rows` is indexed by level, so it must hold `highest` + 1 rows. Row 0 is all zeros throughout
// the table, the level that asks for nothing.
struct QualityEntry
{
    int32_t highest;
    std::vector<Row> rows;
};

// Entry i describes the setting keys.quality[i]; the two orders must stay in step, and
// FitQualitySettings also picks out entries 6 and 12 by number. The table is built on the first
// call, and references into it stay valid from then on.
const std::vector<QualityEntry>& QualityTable()
{
    static const std::vector<QualityEntry> table = {
        {2, {{0, 0, 0, 0, 0}, {0, 1, 1, 0, 0}, {1, 2, 1, 1, 0}}},
        {1, {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}}},
        {1, {{0, 0, 0, 0, 0}, {1, 2, 0, 0, 0}}},
        {4, {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 0, 1, 0, 0}, {1, 0, 1, 0, 0}, {0, 0, 0, 0, 0}}},
        {4, {{0, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {1, 1, 1, 1, 0}, {1, 3, 1, 3, 0}, {0, 0, 0, 0, 0}}},
        {1, {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}}},
        {2, {{0, 0, 0, 0, 0}, {1, 1, 1, 1, 0}, {2, 2, 2, 1, 0}}},
        {1, {{0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}}},
        {2, {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, 0, 0, 0}}},
        {3, {{0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {1, 2, 1, 0, 0}, {1, 2, 1, 0, 0}}},
        {3, {{0, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {1, 1, 1, 2, 0}, {1, 1, 1, 2, 0}}},
        {3, {{0, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {1, 1, 0, 2, 0}, {1, 2, 0, 3, 0}}},
        {1, {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}}},
        {1, {{0, 0, 0, 0, 0}, {1, 1, 0, 1, 0}}},
    };
    return table;
}

struct ScreenSettings
{
    // `deviceName` empty means no preference, and a width or height of 0 makes SetUpDisplay search
    // for a size.
    std::string deviceName;
    int32_t width = 0;
    int32_t height = 0;
    int32_t gammaLevel = kDefaultGammaLevel;
    bool windowed = false;
    int32_t antiAliasing = 0;
};

// -1 while no callback is registered. Set by the first set-up, not by a re-apply, and cleared by
// ShutdownDisplay.
int g_gammaCallbackId = -1;

// Title and text are looked up by id in the localiser, so the localiser must be loaded before the
// display is set up.
void ShowFailure(uint32_t textId)
{
    const std::string title = Localizer::LocString2String(Localizer::GetString(kTitleId));
    const std::string text = Localizer::LocString2String(Localizer::GetString(textId));
    Plat::Window::ShowMessage(title.c_str(), text.c_str(), 0);
}

// The desktop defaults: the size is the desktop's, found on the device once it runs (a size of
// 0 asks for that), gamma level 3, full screen, no anti-aliasing, no device named.
ScreenSettings DesktopDefaults()
{
    return ScreenSettings();
}

// The device name of a settings file and the four display settings; false when the name is
// missing or a setting is unset.
bool ReadScreenSettings(ConfigFile* file, ScreenSettings& out)
{
    // Null when there is no application configuration; the caller then ends up with the desktop
    // defaults.
    if (file == nullptr)
    {
        return false;
    }
    file->SelectSection("");
    std::string name;
    if (!file->GetString("screendevice", name))
    {
        return false;
    }
    // Only the device name comes from `file`. These four values come from the application
    // settings, whichever file is being tried, and -1 marks one that is unset.
    const AppSettings::Keys& keys = AppSettings::GetKeys();
    const int32_t width = AppSettings::GetSetting(keys.screenWidth);
    const int32_t height = AppSettings::GetSetting(keys.screenHeight);
    const int32_t antiAliasing = AppSettings::GetSetting(keys.quality[2]);
    const int32_t gamma = AppSettings::GetSetting(keys.screenGamma);
    if (width == -1 || height == -1 || antiAliasing == -1 || gamma == -1)
    {
        return false;
    }
    // `out` is written only once every check has passed, so a failed try leaves it as it was for
    // the next file.
    out.deviceName = name.substr(0, std::min(name.size(), kMaxDeviceNameLength));
    out.width = width;
    out.height = height;
    out.antiAliasing = antiAliasing;
    out.gammaLevel = gamma;
    return true;
}

// The local configuration wins over the engine's. As the four numeric settings are common to both
// tries, a single unset one fails both, and the defaults then drop the device name as well.
ScreenSettings LoadScreenSettings()
{
    AppConfig* config = AppConfig::Instance();
    ScreenSettings settings;
    if (ReadScreenSettings(config != nullptr ? &config->GetLocalConfig() : nullptr, settings) ||
        ReadScreenSettings(config != nullptr ? &config->GetEngineConfig() : nullptr, settings))
    {
        return settings;
    }
    return DesktopDefaults();
}

// Returns false so that the caller can report and fail in one statement.
bool FailNoHardware()
{
    ShowFailure(kNoHardwareId);
    dbTracef(
        "GAME -- Unable to find valid hardware.  Please ensure you have the most recent "
        "video card drivers and DirectX installed!");
    return false;
}

// Null only when the device list is empty. The result points into the renderer's own list, so a
// caller that keeps it longer should copy the entry, as SetUpDisplay does.
const pm::DeviceInfo* ChooseDevice(const std::string& name)
{
    const std::vector<pm::DeviceInfo>& devices = pm::Device::GetDeviceList();
    if (devices.empty())
    {
        return nullptr;
    }
    if (name.empty())
    {
        return &devices.front();
    }
    for (const pm::DeviceInfo& device : devices)
    {
        if (base::EqualsNoCase(device.name, name))
        {
            return &device;
        }
    }
    // A device that was removed since the name was stored: the first device, so that the
    // program still starts (the name stored afterwards is the new device's).
    dbTracef("GAME -- The stored screen device '%s' is not present, using '%s'.", name.c_str(),
             devices.front().name.c_str());
    return &devices.front();
}

// The widest mode of at least 1024 pixels and at most the desktop's width whose aspect ratio
// is within `tolerance` of the desktop's.
bool FindDesktopLikeMode(const pm::DeviceInfo& device, int32_t desktopWidth, float aspect,
                         float tolerance, int32_t& width, int32_t& height)
{
    // Sorted as a copy, since the device's own list is const. The sort is stable, so among modes
    // of equal width the one listed first by the device is still tried first.
    std::vector<pm::DisplayMode> modes = device.modes;
    std::stable_sort(modes.begin(), modes.end(),
                     [](const pm::DisplayMode& a, const pm::DisplayMode& b)
                     { return a.width > b.width; });
    for (const pm::DisplayMode& mode : modes)
    {
        if (mode.width >= 1024 && mode.width <= desktopWidth && mode.height > 0 &&
            std::fabs(static_cast<float>(mode.width) / static_cast<float>(mode.height) - aspect) <
                tolerance)
        {
            width = mode.width;
            height = mode.height;
            return true;
        }
    }
    return false;
}

// The last mode of the list with at least 32 bits per pixel and exactly this size.
const pm::DisplayMode* FindFullscreenMode(const pm::DeviceInfo& device, int32_t width,
                                          int32_t height)
{
    // The loop runs to the end on purpose, a later match replacing an earlier one. The pointer
    // leads into `device.modes` and is valid only as long as that device object.
    const pm::DisplayMode* found = nullptr;
    for (const pm::DisplayMode& mode : device.modes)
    {
        if (mode.bitsPerPixel >= 32 && mode.width == width && mode.height == height)
        {
            found = &mode;
        }
    }
    return found;
}

// Does nothing until the system configuration is initialised, which spares the callers the check.
// A value stored in that state is lost.
void StoreSetting(Dictionary::Key key, int32_t value)
{
    if (SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().SetSetting(key, value);
    }
}

// `index` must be within the table, which the callers check; `level` may be anything. For entry 0,
// whose highest level is 2, level 7 gives row 2 and level -1 gives row 0.
const Row& RowOf(size_t index, int32_t level)
{
    const QualityEntry& entry = QualityTable()[index];
    const int32_t clamped = std::clamp(level, 0, entry.highest);
    return entry.rows[static_cast<size_t>(clamped)];
}
}  // namespace

// An index beyond the table counts as needing nothing. SetUpDisplay hands this function to
// RecommendQualityLevels as its source of requirements.
int32_t GetQualityRequirementA(size_t index, int32_t level)
{
    return index < QualityTable().size() ? RowOf(index, level).levelA : 0;
}

int32_t GetQualityHighestLevel(size_t index)
{
    return index < QualityTable().size() ? QualityTable()[index].highest : 0;
}

void FitQualitySettings(const pm::DeviceCaps& caps)
{
    const HardwareTiers& tiers = ClassifyHardware(caps);
    const AppSettings::Keys& keys = AppSettings::GetKeys();
    for (size_t i = 0; i < QualityTable().size(); ++i)
    {
        const int32_t stored = AppSettings::GetSetting(keys.quality[i]);
        const int32_t start = std::min(stored == -1 ? 0 : stored, QualityTable()[i].highest);
        int32_t level = start;
        // Steps down to the first level whose four requirements are met; level 0 is taken without
        // a test. Example for entry 0 with 2 stored, capability level B 1, memory tier 1 and video
        // tier 1: row 2 wants level B 2 and fails, row 1 wants level B 1 and memory 1 and holds,
        // so 1 is stored.
        while (level > 0)
        {
            const Row& row = RowOf(i, level);
            if (row.levelA <= caps.capabilityLevelA && row.levelB <= caps.capabilityLevelB &&
                row.memory <= tiers.memory && row.video <= tiers.video)
            {
                break;
            }
            --level;
        }
        // An unset setting is stored as the level found, one above its highest level as the
        // level found from there.
        if (level != stored)
        {
            StoreSetting(keys.quality[i], level);
        }
    }
    // These rules come after the loop because they read the settings again and must see the levels
    // it stored. The indices are positions in the quality table.
    const Dictionary::Key postProcessing = keys.quality[6];
    const Dictionary::Key softParticles = keys.quality[12];
    // Without feature bit 0x2 post-processing is held at 1, and without bit 0x4 it goes to 0,
    // whatever the first rule left. For soft particles either bit of 0x30 is enough to turn level
    // 1 into 0.
    if ((caps.featureFlags & 0x2u) == 0 && AppSettings::GetSetting(postProcessing) > 1)
    {
        StoreSetting(postProcessing, 1);
    }
    if ((caps.featureFlags & 0x30u) != 0 && AppSettings::GetSetting(softParticles) == 1)
    {
        StoreSetting(softParticles, 0);
    }
    if ((caps.featureFlags & 0x4u) == 0 && AppSettings::GetSetting(postProcessing) > 0)
    {
        StoreSetting(postProcessing, 0);
    }
}

// Returns false as soon as a step fails. With `reapply` the running renderer is kept: device
// set-up, gamma callback registration and quality fitting are left out, while device choice, size,
// anti-aliasing, mode and gamma are worked out afresh.
bool SetUpDisplay(bool reapply)
{
    ScreenSettings screen = LoadScreenSettings();
    if (AppSwitches::Exist("window"))
    {
        screen.windowed = true;
    }
    if (AppSwitches::Exist("norender"))
    {
        if (GameApp* app = GameApp::Instance())
        {
            app->SetUIUpdate(false);
            app->SetVisualSide(true);
        }
    }

    // The same options go to the device listing and to the renderer's set-up, so the GL request
    // has to be in place before the devices are listed.
    pm::DeviceOptionList options;
    const char* render = AppSwitches::Get("render");
    const bool wantGL = render != nullptr && base::EqualsNoCase(render, "gl");
    if (wantGL)
    {
        options.emplace_back("render", "gl");
    }
    if (!pm::Device::InspectDevices(options) || pm::Device::GetDeviceList().empty())
    {
        return FailNoHardware();
    }
    // Asked for GL on the command line: its adapter (listed first) over the stored device.
    const bool glListed = wantGL && pm::Device::GetDeviceList().front().isGL;
    const pm::DeviceInfo* chosen =
        glListed ? &pm::Device::GetDeviceList().front() : ChooseDevice(screen.deviceName);
    if (chosen == nullptr)
    {
        return FailNoHardware();
    }
    // A copy, so that the description and the mode pointers taken from it below do not depend on
    // the renderer's list staying unchanged.
    const pm::DeviceInfo device = *chosen;

    const AppSettings::Keys& keys = AppSettings::GetKeys();
    const int32_t shaderSetting = AppSettings::GetSetting(keys.quality[0]);
    // Anything but 1 or 2, the unset -1 included, becomes 0. The option is passed only to Setup,
    // so a re-apply does not pick up a changed value.
    const int32_t shaderOption = (shaderSetting == 1 || shaderSetting == 2) ? shaderSetting : 0;
    if (!reapply && !pm::Device::Setup(device, "DATA:Shaders", options, shaderOption))
    {
        ShowFailure(kSetupFailedId);
        dbTracef("GAME -- Failed to initialize PRISMEL");
        return false;
    }
    // Checked on both paths: a re-apply skips Setup and may find no renderer running.
    pm::Device* renderer = pm::Device::Instance();
    if (renderer == nullptr)
    {
        dbTracef("GAME -- Failed to initialize PRISMEL");
        return false;
    }

    // The stored value is first cut to the device's maximum, then has to pass both tests. A
    // failure turns anti-aliasing off instead of trying a lower value: with 8 stored and a maximum
    // of 4, only 4 is tested, and then it is 4 or 0.
    int32_t antiAliasing = std::min(screen.antiAliasing, device.maxAntiAliasing);
    if (antiAliasing != 0 && (!renderer->TestMultisampling(0, antiAliasing, screen.windowed) ||
                              !renderer->TestMultisampling(3, antiAliasing, screen.windowed)))
    {
        antiAliasing = 0;
    }

    int32_t desktopWidth = 0;
    int32_t desktopHeight = 0;
    renderer->GetDesktopMode(desktopWidth, desktopHeight);
    // One missing dimension is enough to replace both, since a width and height from different
    // sources need not form a real mode.
    if (screen.width == 0 || screen.height == 0)
    {
        const float aspect =
            desktopHeight > 0 ? static_cast<float>(desktopWidth) / static_cast<float>(desktopHeight)
                              : 0.0f;
        // The strict pass goes first so that a true match of the desktop's shape beats a wider but
        // differently shaped mode. On a 1920x1080 desktop (1.778), 1680x1050 (1.6) is off by
        // 0.178: refused at 0.02, accepted at 0.2. 1280x1024 (1.25) fails both. On a desktop
        // narrower than 1024 no mode qualifies and 1024x768 is used.
        if (!FindDesktopLikeMode(device, desktopWidth, aspect, 0.02f, screen.width,
                                 screen.height) &&
            !FindDesktopLikeMode(device, desktopWidth, aspect, 0.2f, screen.width, screen.height))
        {
            screen.width = 1024;
            screen.height = 768;
        }
        dbTracef("VIDEO -- No previous resultion setting found, detected resolution <%d>x<%d>",
                 screen.width, screen.height);
        // Stored so that the settings hold a real size from now on, not the 0 that asks for a
        // search.
        StoreSetting(keys.screenWidth, screen.width);
        StoreSetting(keys.screenHeight, screen.height);
    }

    pm::ModeSettings mode;
    if (screen.windowed)
    {
        // The window is resized first and its size then read back, because the window system may
        // grant a different client area than requested. The requested size serves only if the
        // window reports 0.
        Plat::Window::SetClientSize(screen.width, screen.height);
        mode.width = Plat::Window::GetWidth() > 0 ? Plat::Window::GetWidth() : screen.width;
        mode.height = Plat::Window::GetHeight() > 0 ? Plat::Window::GetHeight() : screen.height;
        mode.bitsPerPixel = 0;
        if (!reapply && AppSwitches::Exist("takefocus"))
        {
            dbTracef("GAME -- Trying to take the window focus.");
            Plat::Window::SetActive(true);
        }
    }
    else
    {
        // The wanted size is tried first, then the desktop's, unless that is the size that has
        // just failed.
        const pm::DisplayMode* found = FindFullscreenMode(device, screen.width, screen.height);
        if (found == nullptr && (desktopWidth != screen.width || desktopHeight != screen.height))
        {
            found = FindFullscreenMode(device, desktopWidth, desktopHeight);
        }
        if (found == nullptr)
        {
            ShowFailure(kNoFullscreenModeId);
            dbTracef(
                "GAME -- Failed to find a working fullscreen mode matching %d x %d for "
                "device %s (%s). Desktop is %d x %d",
                screen.width, screen.height, device.name.c_str(), device.description.c_str(),
                desktopWidth, desktopHeight);
            return false;
        }
        Plat::Window::SetClientSize(screen.width, screen.height);
        mode.width = found->width;
        mode.height = found->height;
        mode.bitsPerPixel = found->bitsPerPixel;
    }
    mode.surfaceFlags = pm::kSurfaceFlagsAll;
    mode.displayFlags = screen.windowed ? pm::kDisplayWindowed : 0;
    mode.antiAliasing = static_cast<uint8_t>(std::max(antiAliasing, 0));
    const int32_t vsync = AppSettings::GetSetting(keys.vsync);
    // An unset setting (-1) counts as off. The flag is added to those assigned above, so this must
    // follow that assignment.
    if (vsync != -1 && vsync != 0)
    {
        mode.displayFlags = static_cast<uint8_t>(mode.displayFlags | pm::kDisplayVSync);
    }
    renderer->PrepareModeTargets();

    if (!renderer->SetMode(mode))
    {
        // A configuration test ends here without a message box and without trying the fallback.
        if (!reapply && AppSwitches::Exist("configtest"))
        {
            dbTracef("Unable to start with specified mode. Skipping test.");
            return false;
        }
        dbTracef("GRAPHICSSETUP -- Failed to set desired mode, falling back to defaults.");
        // The second try asks for the least: desktop size, 32 bits, no anti-aliasing, full screen
        // even if a window was wanted. The vertical sync flag is kept. The player sees a message
        // only if this fails too.
        mode.width = desktopWidth;
        mode.height = desktopHeight;
        mode.bitsPerPixel = 32;
        mode.antiAliasing = 0;
        mode.displayFlags = static_cast<uint8_t>(mode.displayFlags & ~pm::kDisplayWindowed);
        Plat::Window::SetClientSize(mode.width, mode.height);
        if (!renderer->SetMode(mode))
        {
            ShowFailure(kNoWorkingModeId);
            dbTracef(
                "GAME -- Failed to set a working mode in PRISMEL. This could be due to "
                "having an old version of DirectX installed.");
            return false;
        }
    }

    renderer->SetGamma(AppSettings::GammaFromSetting(screen.gammaLevel));
    if (!reapply)
    {
        // Registered only on the first set-up. Registering again on a re-apply would overwrite the
        // id, and ShutdownDisplay could then no longer remove the earlier callback.
        g_gammaCallbackId = SystemConfig::IsInitialized()
                                ? SystemConfig::Instance().RegisterCallback(
                                      &AppSettings::GetGammaCallback(), {keys.screenGamma})
                                : -1;
    }
    if (GameApp* app = GameApp::Instance(); app != nullptr && app->IsMultithreadLoading())
    {
        renderer->SetMultithreaded(true);
    }

    const pm::DeviceCaps caps = renderer->GetCaps();
    if (!reapply)
    {
        if (AppSettings::NeedsAutoConfig() && SystemConfig::IsInitialized())
        {
            // The recommendation is stored first and the fitting runs after it, so recommended
            // levels pass the same requirement check as stored ones. Level i belongs to
            // keys.quality[i].
            const QualityLevels levels = RecommendQualityLevels(caps, &GetQualityRequirementA);
            std::vector<SystemConfig::Setting> recommended;
            for (size_t i = 0; i < levels.size(); ++i)
            {
                recommended.push_back(SystemConfig::Setting{keys.quality[i], levels[i]});
            }
            SystemConfig::Instance().SetSetting(recommended);
        }
        FitQualitySettings(caps);
    }

    if (AppConfig* config = AppConfig::Instance())
    {
        ConfigFile& local = config->GetLocalConfig();
        local.SelectSection("");
        // The name is the one the running renderer reports, not the one asked for, so a replaced
        // device is remembered. It goes into the local configuration, which LoadScreenSettings
        // tries first.
        local.SetString("screendevice", caps.deviceName.substr(0, std::min(caps.deviceName.size(),
                                                                           kMaxDeviceNameLength)));
    }
    return true;
}

void ShutdownDisplay()
{
    // The callback is removed while the renderer still runs. Setting the id back to -1 afterwards
    // makes a second call skip the removal.
    if (SystemConfig::IsInitialized() && g_gammaCallbackId != -1)
    {
        SystemConfig::Instance().UnregisterCallback(g_gammaCallbackId);
    }
    g_gammaCallbackId = -1;
    pm::Device::Shutdown();
}

bool LoadGraphics()
{
    return SetUpDisplay(false);
}

void UnloadGraphics()
{
    ShutdownDisplay();
}
}  // namespace AppDisplay
