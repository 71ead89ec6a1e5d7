#include "game/gamemod/contentmanagement/contentmanager.h"

#include <filesystem>
#include <system_error>

#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

namespace
{
// An unsigned 32-bit field of the current table; `out` unchanged when absent or out of range.
void ReadUnsigned(const Velloc& state, const char* name, uint32_t& out)
{
    double value = 0.0;
    if (state.GetNumber(name, value) && value >= 0.0 && value <= 4294967295.0 &&
        static_cast<double>(static_cast<uint32_t>(value)) == value)
    {
        out = static_cast<uint32_t>(value);
    }
}
}  // namespace

void ContentManager::ResetToDefaults()
{
    *this = ContentManager();
}

bool ContentManager::LoadContent(const std::string& path)
{
    ResetToDefaults();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        dbTracef("MOD -- Failed to locate content control file.");
        return false;
    }
    Velloc state("content");
    if (!VellocSave::LoadLua(state, path.c_str(), VellocSave::Mode::Data))
    {
        dbTracef("MOD -- Failed to read content control file: %s", state.GetLastError().c_str());
        return false;
    }
    m_loaded = true;
    if (state.PushTable("Checksums"))
    {
        ReadUnsigned(state, "DataCRC", m_dataCRC);
        ReadUnsigned(state, "BastionDataCRC", m_bastionDataCRC);
        ReadUnsigned(state, "MultiplayerDataCRC", m_multiplayerDataCRC);
        state.PopTable();
    }
    if (state.PushTable("OnlineConfig"))
    {
        ReadUnsigned(state, "reconnect_attempts", m_reconnectAttempts);
        state.GetBoolean("enabled", m_onlineEnabled);
        state.PopTable();
    }
    if (state.PushTable("NISVolumeAdjust"))
    {
        ReadUnsigned(state, "offset", m_cinematicVolumeOffset);
        state.PopTable();
    }
    return true;
}
