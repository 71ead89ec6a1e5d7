#pragma once

// The settings-store callback that restarts the devices after a change of the display size,
// a quality setting or a sound-device setting: it fits the quality settings to the running
// render device and asks the application for a restart (mode 1 after a size change, 2
// otherwise) when the change or the fitted levels need one. Storing the fitted levels calls
// the store's callbacks again; those nested calls are ignored, so one change requests at
// most one restart. Main thread.

#include <cstdint>

#include "engine/util/systemconfig.h"

class DeviceRestartCallback : public SystemConfig::Callback
{
public:
    static constexpr int kRestartSize = 1;
    static constexpr int kRestartDevice = 2;

    // The one instance the options screen registers.
    static DeviceRestartCallback& Instance();
    // Registers the instance on its eleven keys; the id, -1 without a settings store.
    static int Register();

    // Whether the change of this key alone needs a restart.
    static bool KeyNeedsRestart(Dictionary::Key key, int32_t oldValue, int32_t newValue);
    // The largest capability level A the fitted quality levels need, capped at the device's.
    static int32_t NeededCapabilityLevelA(int32_t deviceLevelA);

    void OnSettingChanged(Dictionary::Key key, int32_t oldValue, int32_t newValue) override;
    // Restarts decided since creation (the nested calls decide none), and the last mode.
    int GetRestartCount() const { return m_restarts; }
    int GetLastRestartMode() const { return m_lastMode; }

private:
    bool m_active = false;  // an OnSettingChanged is running
    int m_restarts = 0;
    int m_lastMode = 0;
};
