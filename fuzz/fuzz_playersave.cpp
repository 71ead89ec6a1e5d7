// Fuzz target: the game player's save reader (folder "SIGP") over arbitrary bytes, as saved
// games arrive from other users. It must refuse bad input only with the stream or chunk
// exceptions; what it accepts must save again and load back to the same availabilities,
// modifier tables, stockpile, population and upkeep (a modifier manager holding a few player
// modifiers maps the identities 1 to 4 that the seeds use).

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/corvane/player.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void MakeModifiers()
{
    if (ModifierManager::Instance() != nullptr)
    {
        return;
    }
    ModifierManager::Create();
    for (uint32_t index = 0; index < 4; ++index)
    {
        Modifier::Definition definition;
        definition.value = 1.0f + static_cast<float>(index);
        definition.kindIndex = index;
        definition.applicationType = Modifier::AT_Player;
        definition.targetFamily = Modifier::TF_Player;
        definition.usageType = Modifier::UT_Addition;
        ModifierManager::Instance()->GetOrCreateModifier(definition, "");
    }
}

// The player's own values and the first kind of the tables of the blueprints 0 to 63.
bool SameTables(const ModPlayer& a, const ModPlayer& b)
{
    for (uint32_t kind = 0; kind < ModPlayer::PM_Count; ++kind)
    {
        const auto which = static_cast<ModPlayer::PlayerModifier>(kind);
        if (a.ModifyPlayerValue(which, 1.0f) != b.ModifyPlayerValue(which, 1.0f))
        {
            return false;
        }
    }
    for (uint32_t map = 0; map < ModPlayer::BM_Count; ++map)
    {
        for (uint32_t blueprint = 0; blueprint < 64; ++blueprint)
        {
            const auto which = static_cast<ModPlayer::BlueprintModifierMap>(map);
            if (a.GetBlueprintModifier(which, blueprint, 0).addition !=
                b.GetBlueprintModifier(which, blueprint, 0).addition)
            {
                return false;
            }
        }
    }
    return true;
}

bool LoadFrom(const uint8_t* data, size_t size, ModPlayer& player)
{
    fs::RamStream stream;
    if (!stream.Attach(data, size))
    {
        return false;
    }
    try
    {
        fs::Chunky chunky(stream);
        player.Load(chunky);
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeModifiers();
    ModPlayer player(Player::Base_PlayerID);
    if (!LoadFrom(data, size, player))
    {
        return 0;
    }
    fs::RamStream out;
    out.Open(256);
    {
        fs::Chunky chunky(out);
        player.Save(chunky);
    }
    ModPlayer again(Player::Base_PlayerID);
    if (!LoadFrom(out.GetBuffer(), out.GetBufferLength(), again))
    {
        std::abort();  // what was accepted must read back
    }
    for (int32_t code = 0; code < 100; ++code)
    {
        if (again.GetCommandAvailability(code) != player.GetCommandAvailability(code))
        {
            std::abort();
        }
    }
    if (again.GetBlueprintAvailabilityCount() != player.GetBlueprintAvailabilityCount() ||
        !SameTables(player, again) || !(again.GetResources() == player.GetResources()) ||
        !(again.GetUsedPopulation() == player.GetUsedPopulation()) ||
        !(again.GetUpkeep() == player.GetUpkeep()))
    {
        std::abort();
    }
    return 0;
}
