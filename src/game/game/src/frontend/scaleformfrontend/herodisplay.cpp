/*
 * Builds the display records and race facts that the screens show, reading the singleton managers
 * afresh on each call and keeping nothing but the pointer to the installed source. Screens go
 * through HeroListSource::Instance(), whose virtual methods fall back to the set-up's races, the
 * loaded race bags and the survival state. A manager that is absent yields an empty list, an empty
 * string, false or the unknown race, so callers need not check for one first. GetSurvivalHeroInfo
 * builds on the virtual GetSurvivalHeroList, so a source that overrides the list also changes the
 * display part of the information.
 */
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"

#include "engine/base/utf.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/contentmanagement/bastionherorecord.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/contentmanagement/bastiontuning.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"

namespace FEHelpers
{
namespace
{
// The default: the mod set-up's races, whose hero records carry the hero's name only, and
// the survival state's heroes with the names and icons of their squads.
HeroListSource g_defaultSource;
// Not owned: an installed source has to be uninstalled with SetInstance(nullptr) before it is
// destroyed, or Instance() would hand out a dangling reference.
HeroListSource* g_source = nullptr;

// Null both when there is no mod set-up and when the set-up returns no blueprint for the race, so
// callers test one pointer for both cases.
const RaceBlueprint* FindRace(uint8_t race)
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? setup->GetRaceBlueprint(race) : nullptr;
}
}  // namespace

const RaceBag* FindRaceBag(uint8_t race)
{
    const RaceBlueprint* blueprint = FindRace(race);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    if (blueprint == nullptr || groups == nullptr)
    {
        return nullptr;
    }
    const PropertyBagGroup* group = groups->GetGroup("racebps\\" + blueprint->name);
    // The group's type and load state are checked before the query, so a group that is still
    // loading counts as having no bag, and a later call can succeed.
    return group != nullptr && group->GetType() == BGT_Race && group->IsLoadComplete()
               ? Query<RaceBag>(*group)
               : nullptr;
}

std::string CutHeroImagePath(std::string_view path)
{
    if (path.size() <= kMaxHeroImagePath)
    {
        return std::string(path);
    }
    // Reading path[end] is within bounds because the path is longer than the limit here. For a
    // three-byte character at bytes 510 to 512, byte 511 is a continuation byte, so end moves to
    // 510 and the whole character is dropped.
    size_t end = kMaxHeroImagePath;
    // Back off continuation bytes so the cut falls between characters.
    while (end > 0 && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80)
    {
        --end;
    }
    return std::string(path.substr(0, end));
}

void FillSurvivalHeroProgress(const BastionHeroRecord& record, const BastionTuning& tuning,
                              SurvivalHeroInfo& out)
{
    out.level = record.GetLevel();
    out.maxLevel = record.GetMaxLevel();
    out.experience = static_cast<int32_t>(record.GetExperience());
    out.prestige = record.GetPrestigeLevel();
    // The caller may pass a record that was filled before; without the clear the new thresholds
    // would follow the old ones and the entry number would no longer equal the level.
    out.levelExperience.clear();
    for (int32_t level = 0; level < tuning.GetLevelCount(); ++level)
    {
        out.levelExperience.push_back(static_cast<int32_t>(tuning.GetLevelThreshold(level)));
    }
}

HeroListSource& HeroListSource::Instance()
{
    return g_source != nullptr ? *g_source : g_defaultSource;
}

void HeroListSource::SetInstance(HeroListSource* source)
{
    g_source = source;
}

bool HeroListSource::GetRaceDisplayName(uint8_t race, std::u16string& out) const
{
    const RaceBlueprint* blueprint = FindRace(race);
    if (blueprint == nullptr)
    {
        return false;
    }
    // The default source has no localized race name, so it shows the blueprint's internal name as
    // the display name.
    out = base::Utf8ToUtf16(blueprint->name);
    return true;
}

void HeroListSource::GetRaceHeroList(uint8_t race, HeroDisplayList& out) const
{
    out.clear();
    if (const RaceBlueprint* blueprint = FindRace(race))
    {
        for (const std::string& hero : blueprint->heroes)
        {
            HeroDisplay display;
            display.name = base::Utf8ToUtf16(hero);
            out.push_back(std::move(display));
        }
    }
}

void HeroListSource::GetSurvivalHeroList(HeroDisplayList& out) const
{
    out.clear();
    const BastionManager* manager = BastionManager::Instance();
    const BastionState* state = manager != nullptr ? manager->GetState() : nullptr;
    if (state == nullptr)
    {
        return;
    }
    for (int32_t row = 0; row < state->GetHeroCount(); ++row)
    {
        const BastionHeroRecord* record = state->GetHeroRecord(row);
        // A missing record and a squad without interface information both end as a null ui, which
        // leaves the display blank.
        const SquadUIExtInfo* ui =
            record != nullptr ? GetSquadUIExtInfoOrNull(record->GetBlueprint()) : nullptr;
        HeroDisplay display;
        if (ui != nullptr)
        {
            display.name = ui->ui.screenName.GetText();
            display.secondText = ui->ui.briefText.GetText();
            display.image = CutHeroImagePath(ui->ui.iconName);
        }
        // Added even when blank: the place in the list is the hero index that GetSurvivalHeroInfo
        // passes back to GetHeroRecord, so skipping a row would shift every later hero.
        out.push_back(std::move(display));
    }
}

bool HeroListSource::GetSurvivalHeroInfo(int32_t index, SurvivalHeroInfo& out) const
{
    HeroDisplayList heroes;
    GetSurvivalHeroList(heroes);
    // The negative test comes first because the cast would turn -1 into a huge unsigned value. On
    // failure out is left untouched.
    if (index < 0 || static_cast<size_t>(index) >= heroes.size())
    {
        return false;
    }
    out = SurvivalHeroInfo();
    out.display = heroes[static_cast<size_t>(index)];
    const BastionManager* manager = BastionManager::Instance();
    const BastionState* state = manager != nullptr ? manager->GetState() : nullptr;
    const BastionHeroRecord* record = state != nullptr ? state->GetHeroRecord(index) : nullptr;
    // A hero without a record is still reported with its display and zero progress. A non-null
    // record implies a non-null state, which makes the dereference below valid.
    if (record != nullptr)
    {
        FillSurvivalHeroProgress(*record, state->GetTuning(), out);
    }
    return true;
}

std::string HeroListSource::GetRaceIconName(uint8_t race) const
{
    const RaceBag* bag = FindRaceBag(race);
    return bag != nullptr ? bag->imageFilename : std::string();
}

bool HeroListSource::IsSurvivalModeActive() const
{
    const BastionManager* manager = BastionManager::Instance();
    return manager != nullptr && manager->IsActive();
}

std::string HeroListSource::GetRaceName(uint8_t race) const
{
    const RaceBlueprint* blueprint = FindRace(race);
    return blueprint != nullptr ? blueprint->name : std::string();
}

uint8_t HeroListSource::GetRaceIndex(std::string_view name) const
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? setup->GetRaceIDByName(name) : ModSetup::kUnknownRace;
}

std::vector<uint8_t> HeroListSource::GetRandomRaceCandidates(bool playableOnly) const
{
    std::vector<uint8_t> races;
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    if (blueprints == nullptr)
    {
        return races;
    }
    const size_t count = blueprints->GetGroupCount(BGT_Race);
    for (size_t index = 0; index < count; ++index)
    {
        const PropertyBagGroup* group =
            blueprints->GetGroup(BGT_Race, static_cast<uint32_t>(index));
        const RaceBag* bag =
            group != nullptr && group->IsLoadComplete() ? Query<RaceBag>(*group) : nullptr;
        // The playable flag matters only when playableOnly is set; with false, unplayable races
        // with a valid id are drawn from too. Equal ids are not merged.
        if (bag != nullptr && bag->raceId != RaceBag::kNoRace &&
            (!playableOnly || bag->raceIsPlayable))
        {
            races.push_back(bag->raceId);
        }
    }
    return races;
}
}  // namespace FEHelpers
