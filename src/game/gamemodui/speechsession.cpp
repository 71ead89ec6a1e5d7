/*
 * Builds the battle speech of a match and takes it down again. The constructor loads the tuning,
 * publishes it as the shared instance and then creates the manager on top of it; the destructor
 * undoes this in reverse order.
 */
#include "game/gamemodui/speechsession.h"

#include <cstdlib>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/trace.h"
#include "engine/platform/options.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemodui/speechtokens.h"

std::vector<std::string> SpeechSession::GetRaceNames()
{
    std::vector<std::string> names;
    const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance();
    if (database == nullptr)
    {
        return names;
    }
    const size_t count = database->GetGroupCount(BGT_Race);
    for (size_t id = 0; id < count; ++id)
    {
        const RaceBag* bag = GetRaceBag(database->GetGroup(BGT_Race, static_cast<uint32_t>(id)));
        // A race without a bag still adds an empty name, so that a position in the result equals
        // the group's id.
        names.push_back(bag != nullptr ? bag->raceName : std::string());
    }
    return names;
}

SpeechSession::SpeechSession(ModWorld* world, const Player* localPlayer, int32_t gameType)
    : m_tuning(std::make_unique<SpeechTuning>(GetRaceNames()))
{
    m_tuning->Load(SpeechTuning::GetFileForGameType(gameType));
    SpeechTuning::SetInstance(m_tuning.get());
    // The manager is given a reference to the tuning, which therefore has to be loaded before and
    // destroyed after it.
    m_manager = std::make_unique<SpeechManager>(world, localPlayer, *m_tuning, gameType);
    dbTracef("SPEECH -- battle speech %s for player %d (tuning %s, %u speech files)",
             m_manager->IsEnabled() ? "on" : "off",
             localPlayer != nullptr ? static_cast<int>(localPlayer->GetID()) : -1,
             m_tuning->IsLoaded() ? "loaded" : "missing",
             static_cast<unsigned>(m_manager->GetFileSelector().GetFileCount()));
    // A presentation seed makes the speech choices repeatable ("-speechseed N").
    if (const char* seed = Plat::Options::Get("speechseed"); seed != nullptr && seed[0] != '\0')
    {
        // Text without leading digits parses as 0 and still sets a seed.
        m_manager->SetRandomSeed(static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)));
    }
}

SpeechSession::~SpeechSession()
{
    const SpeechManager::Counts counts = m_manager->GetCounts();
    dbTracef("SPEECH -- %u game events, %u lines queued, %u played, %u dropped", counts.events,
             counts.queued, counts.played, counts.dropped);
    // The counts are read above because they are gone after this. The manager goes before the
    // instance is cleared, so it is torn down while the tuning is still published.
    m_manager.reset();
    SpeechTuning::SetInstance(nullptr);
}
