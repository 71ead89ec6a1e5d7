#pragma once

// The content catalog: settings of the online game shipped in the control file "content.bin"
// of the working folder (a Lua table file read in data mode): the cinematic volume offset
// ("NISVolumeAdjust" "offset"), the reference checksums of the game data ("Checksums") and
// the online connection settings ("OnlineConfig"). Keys that are missing or of another type
// keep their defaults. The application embeds one manager and loads it at start-up. Main
// thread.

#include <cstdint>
#include <string>

class ContentManager
{
public:
    static constexpr const char* kControlFile = "content.bin";
    static constexpr uint32_t kDefaultCinematicVolumeOffset = 500;

    // Content kinds whose list the network services are given.
    static constexpr int32_t kContentKinds[] = {1, 2, 3, 5, 6};

    // Reads the control file; false (traced, every value at its default) when it is missing
    // or does not load. `path` is for tests.
    bool LoadContent(const std::string& path = kControlFile);
    bool IsLoaded() const { return m_loaded; }

    uint32_t GetCinematicVolumeOffset() const { return m_cinematicVolumeOffset; }
    uint32_t GetDataCRC() const { return m_dataCRC; }
    uint32_t GetBastionDataCRC() const { return m_bastionDataCRC; }
    uint32_t GetMultiplayerDataCRC() const { return m_multiplayerDataCRC; }
    bool IsOnlineEnabled() const { return m_onlineEnabled; }
    uint32_t GetReconnectAttempts() const { return m_reconnectAttempts; }

private:
    void ResetToDefaults();

    bool m_loaded = false;
    uint32_t m_cinematicVolumeOffset = kDefaultCinematicVolumeOffset;
    uint32_t m_dataCRC = 0;
    uint32_t m_bastionDataCRC = 0;
    uint32_t m_multiplayerDataCRC = 0;
    bool m_onlineEnabled = false;
    uint32_t m_reconnectAttempts = 3;
};
