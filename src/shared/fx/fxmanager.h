#pragma once

// The effects manager: the effects of a root folder, their pools, the on/off switch used
// around cinematics, and its statistics channels ("FX Object Count", "FX Frame Updated",
// "FX Frame Displayed", "FX Frame Meshes Displayed", "FX Frame Batches", "FX Frame Triangles",
// "FX Secondary Cull", "FX Spawn Cull"). One manager, created by the "Special FX" start-up
// step. Main thread.

#include <array>
#include <cstdint>
#include <string>

#include "engine/util/statgraph.h"

class FXManager
{
public:
    static constexpr size_t kStatChannelCount = 8;

    // False when the manager exists already or the root is empty.
    static bool Create(const char* root);
    // Frees the effects, their pools and the statistics channels.
    static void Destroy();
    // Null before Create and after Destroy.
    static FXManager* Instance();

    ~FXManager();
    FXManager(const FXManager&) = delete;
    FXManager& operator=(const FXManager&) = delete;

    const std::string& GetRoot() const { return m_root; }

    // Per frame: the start of a game frame; the statistics of a rendered frame.
    void FrameStart();
    void SubmitFrameStats();
    int32_t GetFrameCount() const { return m_frames; }

    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }

    // The effects detail level (0 lowest, 2 full), kept whether or not a manager exists.
    static void SetDetailLevel(int32_t level);
    static int32_t GetDetailLevel();
    // Raised while a map's ambient actions start: below detail level 2 the attach-effect
    // commands then spawn nothing.
    static void SetAmbientStart(bool raised);
    static bool IsAmbientStart();

private:
    explicit FXManager(std::string root);

    std::string m_root;
    bool m_enabled = true;
    int32_t m_frames = 0;
    int32_t m_objects = 0;
    std::array<StatGraph::Handle, kStatChannelCount> m_channels{};
};
