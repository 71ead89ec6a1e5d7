// The survival state's heroes, selection, player heroes, waves and score, its game events,
// its sync-token section and its validation. The inventory is in bastionstateinventory.cpp,
// the payload in bastionstatesave.cpp.

#include "game/gamemod/contentmanagement/bastionstate.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/base/saturate.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/events/modgameevents.h"

namespace
{
// The state is not owned through this pointer: SetActive only stores it, and whoever made the
// state deletes it.
BastionState* g_activeState = nullptr;
}  // namespace

BastionState::BastionState(BastionTuning tuning) : m_tuning(std::move(tuning))
{
    // ResetProgress reads m_tuning, so it can run only once the initializer list has moved the
    // tuning in.
    ResetProgress();
}

BastionState::BastionState() : BastionState(BastionTuning::FromBlueprints()) {}

BastionState::~BastionState()
{
    // Destroying a state that is not the active one must leave the active one registered, hence
    // the comparison.
    if (g_activeState == this)
    {
        g_activeState = nullptr;
    }
}

BastionState* BastionState::GetActive()
{
    return g_activeState;
}

void BastionState::SetActive(BastionState* state)
{
    g_activeState = state;
}

// Everything as a new state has it: a record and a granted inventory row per hero.
void BastionState::ResetProgress()
{
    // The records die here while m_selectedHero may still point at one of them, so the pointer is
    // nulled before anything can use it.
    m_heroes.clear();
    m_inventory.clear();
    m_selectedHero = nullptr;
    ClearPlayerHeroes();
    m_totalExperience = 0;
    m_startingWave = 1;
    m_bestWave = 0;
    m_finalWaveCompleted = false;
    m_bestScore = 0;
    for (size_t i = 0; i < m_tuning.GetHeroCount(); ++i)
    {
        const PropertyBagGroup* hero = m_tuning.GetHero(i)->blueprint;
        auto record = std::make_unique<BastionHeroRecord>(hero);
        record->m_owner = this;
        m_heroes.push_back(std::move(record));
        m_inventory.emplace_back();
        // The record and its inventory row must both be in place first: the grant looks the hero
        // up in m_heroes and writes to the row of the same index in m_inventory. Pushing to only
        // one of the two vectors would shift every later hero's wargear.
        GrantStartingWargear(hero);
    }
    // Null falls through to the first record, or leaves no selection when the tuning has no
    // heroes.
    SelectHero(nullptr);
}

// ---- Heroes ------------------------------------------------------------------------------

BastionHeroRecord* BastionState::GetHeroRecord(int32_t row)
{
    return row >= 0 && row < GetHeroCount() ? m_heroes[static_cast<size_t>(row)].get() : nullptr;
}

const BastionHeroRecord* BastionState::GetHeroRecord(int32_t row) const
{
    return row >= 0 && row < GetHeroCount() ? m_heroes[static_cast<size_t>(row)].get() : nullptr;
}

// The row found here indexes both m_heroes and m_inventory. The -1 for a miss can go straight into
// GetHeroRecord or RowAt, which answer null for it; Deserialize relies on that.
int32_t BastionState::FindHeroRow(const PropertyBagGroup* hero) const
{
    if (hero == nullptr)
    {
        return -1;
    }
    for (int32_t row = 0; row < GetHeroCount(); ++row)
    {
        if (m_heroes[static_cast<size_t>(row)]->GetBlueprint() == hero)
        {
            return row;
        }
    }
    return -1;
}

BastionHeroRecord* BastionState::GetHeroForRace(uint8_t raceId)
{
    const ModSetup* setup = ModSetup::Instance();
    const RaceBlueprint* race = setup != nullptr ? setup->GetRaceBlueprint(raceId) : nullptr;
    // An empty race name would be found at offset 0 of every file name and so match the first
    // hero, which is why it is refused here.
    if (race == nullptr || race->name.empty())
    {
        return nullptr;
    }
    // Both sides are lowered, so the match ignores ASCII case: a race named "Ork" fits a hero file
    // "heroes/ORK_boss". With several matches the lowest row wins.
    const std::string name = base::ToLowerAscii(race->name);
    for (const std::unique_ptr<BastionHeroRecord>& record : m_heroes)
    {
        const PropertyBagGroup* hero = record->GetBlueprint();
        if (hero != nullptr &&
            base::ToLowerAscii(hero->GetFilename()).find(name) != std::string::npos)
        {
            return record.get();
        }
    }
    return nullptr;
}

void BastionState::SelectHero(const BastionHeroRecord* record)
{
    // The argument is only compared by address, never dereferenced or stored. A pointer to a
    // player hero record or to another state's hero therefore ends in the first hero, and
    // m_selectedHero points into m_heroes or is null.
    const auto found = std::find_if(m_heroes.begin(), m_heroes.end(),
                                    [record](const std::unique_ptr<BastionHeroRecord>& hero)
                                    { return record != nullptr && hero.get() == record; });
    m_selectedHero = found != m_heroes.end() ? found->get() : FirstAvailableHero();
}

BastionHeroRecord* BastionState::FirstAvailableHero()
{
    return m_heroes.empty() ? nullptr : m_heroes.front().get();
}

BastionHeroRecord* BastionState::GetPlayerHeroRecord(int32_t slot)
{
    return slot >= 0 && static_cast<size_t>(slot) < kPlayerHeroCount
               ? &m_playerHeroes[static_cast<size_t>(slot)]
               : nullptr;
}

const BastionHeroRecord* BastionState::GetPlayerHeroRecord(int32_t slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < kPlayerHeroCount
               ? &m_playerHeroes[static_cast<size_t>(slot)]
               : nullptr;
}

void BastionState::ClearPlayerHeroes()
{
    for (BastionHeroRecord& record : m_playerHeroes)
    {
        // Records are reset in place, so pointers from GetPlayerHeroRecord stay valid across a
        // clear.
        record.Reset();
    }
}

// ---- Waves, score, experience ------------------------------------------------------------

bool BastionState::SetStartingWave(int32_t wave)
{
    if (wave < 1 || wave > kMaxWave)
    {
        return false;
    }
    m_startingWave = wave;
    return true;
}

// The best wave counts as begun, not as finished: a best wave of 7 gives 6 completed. Wave 20 has
// no successor to prove it done, so there the final-wave flag decides between 19 and 20; below 20
// the flag has no effect.
int32_t BastionState::GetCompletedWaves() const
{
    if (m_bestWave <= 0)
    {
        return 0;
    }
    if (m_bestWave < kMaxWave)
    {
        return m_bestWave - 1;
    }
    return m_finalWaveCompleted ? kMaxWave : kMaxWave - 1;
}

// Both stop at what a saved state may hold: beyond it the next save would be one that the load
// refuses, and the player's progress would be lost with it.
void BastionState::RaiseBestWave(int32_t wave)
{
    // With a best wave of 12, a wave of 9 changes nothing and a wave of 25 stores 20.
    m_bestWave = std::max(m_bestWave, std::min(wave, kMaxWave));
}

void BastionState::RaiseBestScore(int64_t score)
{
    m_bestScore = std::max(m_bestScore, std::min(score, kMaxScore));
}

void BastionState::GrantExperience(float amount)
{
    if (m_selectedHero == nullptr)
    {
        return;
    }
    // The record receives the unrounded amount, while the total below takes only whole points:
    // 12.75 adds 12 to the total.
    m_selectedHero->AddExperience(amount);
    // The sum is formed in 64 bits so that it cannot overflow before the clamp. A total of
    // 2147483640 plus 100 ends at 2147483647.
    const int64_t total = static_cast<int64_t>(m_totalExperience) +
                          base::SaturateToInt32(static_cast<double>(amount));
    m_totalExperience = static_cast<int32_t>(std::clamp<int64_t>(
        total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Each case that reads event data casts with dynamic_cast, so an event whose code and class
// disagree yields null and is ignored.
void BastionState::OnGameEvent(const GameEventSys::Event& event)
{
    switch (event.code)
    {
        case GameEventSys::GE_SquadXPGained:
        {
            const auto* gained = dynamic_cast<const LevelingGameEvent*>(&event);
            // Written as a negated "greater than" so that a NaN amount is rejected too; "less than
            // or equal to zero" would let it through.
            if (gained == nullptr || !(gained->experience > 0.0f) || m_selectedHero == nullptr)
            {
                break;
            }
            const Squad* squad =
                g_World != nullptr ? g_World->GetSquadFromID(gained->objectID) : nullptr;
            // The event names a squad by ID, which may no longer resolve, and the squad is matched
            // to the hero by blueprint. The null test matters because a record can lack a
            // blueprint, and two nulls would compare equal.
            if (squad != nullptr && squad->GetBlueprint() != nullptr &&
                squad->GetBlueprint() == m_selectedHero->GetBlueprint())
            {
                GrantExperience(gained->experience);
            }
            break;
        }
        case GameEventSys::GE_SurvivalWave:
            if (const auto* wave = dynamic_cast<const SurvivalWaveGameEvent*>(&event))
            {
                RaiseBestWave(wave->wave);
            }
            break;
        case GameEventSys::GE_SurvivalScore:
            if (const auto* score = dynamic_cast<const SurvivalScoreGameEvent*>(&event))
            {
                RaiseBestScore(score->score);
            }
            break;
        case GameEventSys::GE_SurvivalFinalWave:
            // Only the flag changes here; the best wave rises through GE_SurvivalWave alone.
            m_finalWaveCompleted = true;
            break;
        default:
            break;
    }
}

// ---- Sync token and validation -----------------------------------------------------------

void BastionState::AppendChecksum(CRCBlock& block, const PlayerHeroes& heroes, int32_t startingWave)
{
    // The keys are looked up once, on the first call, and reused by later ones.
    static const Dictionary::Key s_state = keyedCRCEntry::s_dictionary.GetKey("BastionState");
    static const Dictionary::Key s_heroes = keyedCRCEntry::s_dictionary.GetKey("PlayerHeroes");
    static const Dictionary::Key s_wave = keyedCRCEntry::s_dictionary.GetKey("m_StartingWave");
    PushCRCSection(block, s_state);
    PushCRCSection(block, s_heroes);
    // Every slot is added in slot order, used or not, so the number and order of entries do not
    // depend on how many players there are. A checksum depends on order, so machines that compare
    // tokens must add the same entries in the same sequence.
    for (const BastionHeroRecord& record : heroes)
    {
        record.AppendChecksum(block);
    }
    // This closes "PlayerHeroes" only, which puts the starting wave directly under "BastionState".
    // Each push needs its pop, or later entries would land in the wrong section.
    PopCRCSection(block);
    AddCRCValue(block, s_wave, startingWave);
    PopCRCSection(block);
}

void BastionState::AppendChecksum(CRCBlock& block) const
{
    AppendChecksum(block, m_playerHeroes, m_startingWave);
}

// Deserialize stores the best wave and best score as read, so their ranges are tested here. The
// upper bounds are the caps that RaiseBestWave and RaiseBestScore apply.
bool BastionState::Validate() const
{
    if (m_startingWave < 1 || m_startingWave > kMaxWave || m_bestWave < 1 ||
        m_bestWave > kMaxWave || m_bestScore < 0 || m_bestScore > kMaxScore)
    {
        return false;
    }
    return std::all_of(m_heroes.begin(), m_heroes.end(),
                       [](const std::unique_ptr<BastionHeroRecord>& hero)
                       {
                           const float experience = hero->GetExperience();
                           // A NaN experience fails both comparisons and so makes the state
                           // invalid. With no heroes at all, all_of answers true.
                           return hero->GetPrestigeLevel() >= 0 &&
                                  hero->GetPrestigeLevel() <=
                                      BastionHeroRecord::kMaxPrestigeLevel &&
                                  experience >= 0.0f && experience <= hero->GetMaxExperience();
                       });
}
