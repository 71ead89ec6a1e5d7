// Fuzz target: a campaign's default profile written from fuzzed text and read by the campaign
// state over the sample blueprints and the sample campaign's data. The input is the text of
// "campaign.lua", then, after a byte 0xFF, that of "squads.lua", and after a second 0xFF that
// of "inventory.lua". Every file runs as data (no libraries, bounded), so the reader either
// refuses the profile or fills a state; reading the same profile twice gives the same state.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/filesystem/filepath.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntuning.h"
#include "support/sampleblueprints.h"
#include "support/tempfolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr char kMarker = '\xFF';
constexpr const char* kProfileFolder = "data:campaign/fuzz_profile/default_profile/";
constexpr const char* kFiles[] = {"campaign.lua", "squads.lua", "inventory.lua"};

// The sample blueprints and data, loaded once, with a folder above them that holds the fuzzed
// profile.
struct Fixture
{
    Fixture() : blueprints(AFL2_SAMPLE_DATA)
    {
        fs::FilePath::AddAlias("DATA", "sample campaign data", AFL2_SAMPLE_DATA, 0);
        fs::FilePath::AddAlias("DATA", "fuzzed profile", profile.Path(), 10);
        tuning = std::make_unique<CampaignTuning>("data:campaign/tuning.lua");
    }
    testsupport::SampleBlueprints blueprints;
    testsupport::TempFolder profile;
    std::unique_ptr<CampaignTuning> tuning;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// What a loaded state shows of the profile.
struct Outcome
{
    bool accepted = false;
    int32_t squads = 0;
    int32_t planets = 0;
    int32_t goals = 0;
    int32_t day = 0;
    std::string id;
    bool operator==(const Outcome&) const = default;
};

Outcome Load(Fixture& fixture)
{
    CampaignState state(fixture.tuning.get(), nullptr, true);
    Outcome outcome;
    outcome.accepted = state.LoadProfileTables(kProfileFolder);
    outcome.squads = state.GetSquadCount();
    outcome.planets = state.GetPlanetCount();
    outcome.goals = state.GetGoalCount();
    outcome.day = state.GetDay();
    outcome.id = state.GetCampaignId();
    return outcome;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    if (!fixture.blueprints.IsLoaded() || fixture.tuning == nullptr)
    {
        std::abort();  // the sample data must load
    }
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const char* file : kFiles)
    {
        const size_t end = std::min(input.find(kMarker), input.size());
        fixture.profile.Write(std::string("campaign/fuzz_profile/default_profile/") + file,
                              std::string(input.substr(0, end)));
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    const Outcome first = Load(fixture);
    if (!(Load(fixture) == first))
    {
        std::abort();  // reading one profile twice gave two states
    }
    return 0;
}
