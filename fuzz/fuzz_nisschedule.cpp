// Fuzz target: the cinematics' trigger schedule as a saved game holds it (the folder "NISS").
// Bad input may only be refused with the stream or chunk exception; what loads must save,
// load and save again to the same bytes, and firing all of it at once must hold.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "chunkroundtrip.h"
#include "engine/filesystem/chunky.h"
#include "game/nis/cinematic.h"
#include "game/nis/simtriggerschedule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// Takes every call and does nothing with it.
class QuietTarget final : public NIS::SimTriggerTarget
{
public:
    bool GetGroupEntities(std::string_view /*group*/, std::vector<uint32_t>& out) const override
    {
        out.assign(1, 7);
        return true;
    }
    void RunEntityCommands(uint32_t /*entityId*/, const NIS::CommandList& /*commands*/) override {}
    void RunPointCommands(const Math::Matrix43f& /*at*/,
                          const NIS::CommandList& /*commands*/) override
    {
    }
    void RunScript(std::string_view /*text*/, std::string_view /*cinematic*/) override {}
    void CreateRemaining(const std::vector<NIS::SimRemainActor>& /*actors*/,
                         const std::vector<NIS::RemainSquadEntry>& /*squads*/) override
    {
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto load = [](fs::Chunky& chunky)
    {
        auto schedule = std::make_unique<NIS::SimTriggerSchedule>(10.0f);
        schedule->Load(chunky);
        return schedule;
    };
    const auto save = [](const NIS::SimTriggerSchedule& schedule, fs::Chunky& chunky)
    { schedule.Save(chunky); };
    const auto check = [](const NIS::SimTriggerSchedule& schedule)
    {
        // Firing everything that is left at the largest tick leaves only what is paused (or
        // waits for a cinematic that is).
        NIS::SimTriggerSchedule copy = schedule;
        QuietTarget target;
        copy.Update(std::numeric_limits<uint32_t>::max(), target);
        copy.Update(std::numeric_limits<uint32_t>::max(), target);
        for (const NIS::SimTriggerSchedule::Playback& playback : copy.GetPlaybacks())
        {
            if (playback.running && !playback.held)
            {
                return false;
            }
        }
        return true;
    };
    return fuzzsupport::RoundTrip(data, size, load, save, check);
}
