/*
 * Chooses which property bag groups a match preloads and then loads the textures and wargear found
 * among them. CollectForGameType sends the match to one of three collectors, which compare group
 * file names with folder prefixes and put the hits on a PrecacheItemList. The list files a group
 * under whatever item is current, so SetCurrent has to run before the groups that belong to that
 * item are added. PrecacheGroundMarks and PrecacheWargear only read the list, so they cover what
 * it holds when they are called.
 */
#include "game/game/src/gameobj/precache/precachecollection.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/trace.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/simulation/actions/actionprecache.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/simvis/animatorblueprint.h"
#include "shared/userinterfaceproxies/rptexture.h"
#include "shared/userinterfaceproxies/textureinvtypeinfo.h"

namespace
{
constexpr int32_t kWargearType = 21;
// These go into PrecacheItemList::Item::kind and must agree with the numbers listed there, where 3
// is the default for everything else.
constexpr int32_t kKindArmy = 0;
constexpr int32_t kKindCampaign = 1;
constexpr int32_t kKindSurvival = 2;

// Names the kinds that are not armies, so a kind added to GameInfo later counts as an army until
// it is listed here.
bool IsArmySlot(GameInfo::PlayerKind kind)
{
    return kind != GameInfo::LocalObserver && kind != GameInfo::RemoteObserver &&
           kind != GameInfo::Open && kind != GameInfo::Closed;
}

// The groups of one type, in id order.
template <typename Visit>
void ForEachGroup(const PropertyBagGroupManager& database, int32_t type, Visit visit)
{
    // Ids run from 0 to count - 1. An id without a group is skipped, so the visitor can rely on a
    // real one.
    const size_t count = database.GetGroupCount(type);
    for (uint32_t id = 0; id < count; ++id)
    {
        if (const PropertyBagGroup* group = database.GetGroup(type, id))
        {
            visit(*group);
        }
    }
}

// Does not touch the list's current item: the groups land under whichever item was set last, so
// the caller has to see to that first.
void CollectPlain(PrecacheItemList& list, const PropertyBagGroupManager& database, int32_t type,
                  const std::string& prefix)
{
    ForEachGroup(database, type,
                 [&](const PropertyBagGroup& group)
                 {
                     if (PrecacheCollection::StartsWithNoCase(group.GetFilename(), prefix))
                     {
                         list.AddGroup(&group);
                     }
                 });
}

// Adds nothing when the manager, its current state, the race blueprint or a folder for that race
// is lacking.
void CollectCampaign(PrecacheItemList& list, const PropertyBagGroupManager& database)
{
    const CampaignManager* campaigns = CampaignManager::Instance();
    const CampaignState* state = campaigns != nullptr ? campaigns->GetCurrentState() : nullptr;
    const PropertyBagGroup* race = state != nullptr ? state->GetRaceBlueprint() : nullptr;
    if (race == nullptr)
    {
        return;
    }
    // The race's name is its blueprint's file name without the folder ("racebps\ordovar").
    const std::string& raceFile = race->GetFilename();
    // Takes either slash. In "racebps\ordovar" the separator is at 7, so the name starts at 8 and
    // gives "ordovar", which becomes the folder "race_ordovar".
    const size_t separator = raceFile.find_last_of("\\/");
    const std::string folder = PrecacheCollection::CampaignRaceFolder(
        separator == std::string::npos ? raceFile : raceFile.substr(separator + 1));
    if (folder.empty())
    {
        return;
    }
    static const std::array<const char*, 5> kArmyFolders = {"\\army", "\\heroes", "\\honor_guard",
                                                            "\\troops", "\\vehicles"};
    static const std::array<const char*, 2> kVyrmidFolders = {"\\heroes", "\\troops"};
    std::vector<PrecacheCollection::Prefix> prefixes;
    const std::string base = "sbps\\xp2\\campaign\\" + folder;
    // This race has only two of the folders in use. The others take all five, for example
    // "sbps\xp2\campaign\race_ordovar\troops".
    if (folder == "race_vyrmid")
    {
        for (const char* sub : kVyrmidFolders)
        {
            // Level -1 and an empty chapter are also the defaults of an Item: campaign squads are
            // not tied to a player slot.
            PrecacheCollection::AddPrefix(prefixes, {-1, u"", base + sub});
        }
    }
    else
    {
        for (const char* sub : kArmyFolders)
        {
            PrecacheCollection::AddPrefix(prefixes, {-1, u"", base + sub});
        }
    }
    // The deployed mission's own folders.
    std::vector<std::string> squadFolders;
    // The mission's folders join the same prefix list, so a path equal to one of the race's is
    // dropped by AddPrefix. Overlapping folders do no harm either, as the item list refuses a
    // group it already has under the same level and chapter.
    state->GetPrecacheSquadFolders(squadFolders);
    for (const std::string& squadFolder : squadFolders)
    {
        PrecacheCollection::AddPrefix(prefixes, {-1, u"", squadFolder});
    }
    PrecacheCollection::CollectByPrefix(list, database, BGT_Squad, prefixes, kKindCampaign);
    // Entity folders go through CollectPlain, which sets no item. They follow the squads and so
    // share the campaign item once a squad group has matched.
    std::vector<std::string> entityFolders;
    state->GetPrecacheEntityFolders(entityFolders);
    for (const std::string& entityFolder : entityFolders)
    {
        CollectPlain(list, database, BGT_Entity, entityFolder);
    }
}

void CollectSurvival(PrecacheItemList& list, const PropertyBagGroupManager& database)
{
    // Set by hand because the two CollectPlain calls below leave the current item alone.
    list.SetCurrent({-1, u"", kKindSurvival});
    CollectPlain(list, database, BGT_Entity, "ebps\\core\\");
    CollectPlain(list, database, kWargearType, "wargear\\wargear\\core\\");
    const BastionManager* bastion = BastionManager::Instance();
    // The core squads are added only for an active manager; the entities and wargear above do not
    // depend on it.
    if (bastion != nullptr && bastion->IsActive())
    {
        std::vector<PrecacheCollection::Prefix> prefixes;
        PrecacheCollection::AddPrefix(prefixes, {-1, u"", "sbps\\core\\"});
        PrecacheCollection::CollectByPrefix(list, database, BGT_Squad, prefixes, kKindSurvival);
    }
}

// Returns the bag of the lowest group id with this race id, or null. ForEachGroup cannot be
// stopped early, so the test for a null result is what keeps a later duplicate from replacing the
// first hit.
const RaceBag* FindRace(const PropertyBagGroupManager& database, uint8_t raceId)
{
    const RaceBag* found = nullptr;
    ForEachGroup(database, RaceBag::kGroupType,
                 [&](const PropertyBagGroup& group)
                 {
                     const RaceBag* bag = Query<RaceBag>(group);
                     if (found == nullptr && bag != nullptr && bag->raceId == raceId)
                     {
                         found = bag;
                     }
                 });
    return found;
}

// Gathers the prefixes of all slots first and then walks the database once for entities and once
// for squads, instead of once for every slot.
void CollectArmies(PrecacheItemList& list, const GameInfo& info,
                   const PropertyBagGroupManager& database)
{
    std::vector<PrecacheCollection::Prefix> entities;
    std::vector<PrecacheCollection::Prefix> heroes;  // the heroes' own blueprints: none listed
    std::vector<PrecacheCollection::Prefix> squads;
    std::vector<const PropertyBagGroup*> heroSquads;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
        const RaceBag* race = IsArmySlot(slot.kind) ? FindRace(database, slot.raceId) : nullptr;
        // An empty path name has to be skipped: the prefix would shrink to "ebps\pvp\" and take in
        // the entities of every race.
        if (race == nullptr || race->pathName.empty())
        {
            continue;
        }
        const std::u16string& chapter = slot.colours.chapterName;
        // Two slots with the same race, level and chapter share one prefix. If their levels are 5
        // and 12 there are two, and each matching entity is listed twice, once for each level.
        PrecacheCollection::AddPrefix(entities,
                                      {slot.onlineLevel, chapter, "ebps\\pvp\\" + race->pathName});
        PrecacheCollection::AddPrefix(squads,
                                      {slot.onlineLevel, chapter, "sbps\\pvp\\" + race->pathName});
        // A negative index means no hero. The sign is tested before the cast, since -1 as size_t
        // would be a huge number; an index equal to the hero count is refused too.
        if (slot.heroIndex >= 0 && static_cast<size_t>(slot.heroIndex) < race->heroes.size())
        {
            heroSquads.push_back(race->heroes[static_cast<size_t>(slot.heroIndex)].unitSbp);
        }
    }
    ForEachGroup(database, BGT_Entity,
                 [&](const PropertyBagGroup& group)
                 {
                     // Entities below a heroes folder are checked against the empty list, so this
                     // walk adds none of them. One can still get in as a dependency of a collected
                     // group.
                     const bool hero = group.GetFilename().find("\\heroes\\") != std::string::npos;
                     for (const PrecacheCollection::Prefix& prefix : hero ? heroes : entities)
                     {
                         if (PrecacheCollection::StartsWithNoCase(group.GetFilename(), prefix.path))
                         {
                             // Set again for every match, because one group can belong to several
                             // slots with different levels or chapters.
                             list.SetCurrent({prefix.onlineLevel, prefix.chapterName, kKindArmy});
                             list.AddGroup(&group);
                         }
                     }
                 });
    // A slot's hero squad goes in directly, under the item applied last.
    for (const PropertyBagGroup* hero : heroSquads)
    {
        // AddGroup ignores a null blueprint, and since the item does not change during this loop a
        // hero shared by two slots is added once.
        list.AddGroup(hero);
    }
    PrecacheCollection::CollectByPrefix(list, database, BGT_Squad, squads, kKindArmy);
}
}  // namespace

// The size test comes first so that std::equal cannot run past the end of a shorter text. An empty
// prefix matches every text. The casts to unsigned char are needed because std::tolower is
// undefined for negative char values.
bool PrecacheCollection::StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b)
                      {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// The whole name must match one of the listed races after lowering: "Ordovar" gives
// "race_ordovar", while "ordovar_2" gives an empty string, which CollectCampaign takes as nothing
// to collect.
std::string PrecacheCollection::CampaignRaceFolder(const std::string& raceName)
{
    static const std::array<const char*, 6> kRaces = {"ordovar", "qeshari",  "gruknar",
                                                      "nethrax", "ironmark", "vyrmid"};
    std::string lower = raceName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c)
                   { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    for (const char* race : kRaces)
    {
        if (lower == race)
        {
            return std::string("race_") + race;
        }
    }
    return {};
}

bool PrecacheCollection::AddPrefix(std::vector<Prefix>& prefixes, Prefix prefix)
{
    // A path of exactly 260 characters is accepted, one of 261 is not. Cutting it would make a
    // shorter prefix that matches more files than asked for. The trace prints just the first 64
    // characters.
    if (prefix.path.size() > kMaxPrefixLength)
    {
        dbTracef(
            "GAME -- Precache: the path prefix '%.64s...' is longer than %zu characters; "
            "not used",
            prefix.path.c_str(), kMaxPrefixLength);
        return false;
    }
    // The path is compared exactly here, unlike in the file name match. Two spellings that differ
    // in case both stay, and the item list then drops the repeated groups.
    const bool known = std::any_of(prefixes.begin(), prefixes.end(),
                                   [&prefix](const Prefix& entry)
                                   {
                                       return entry.onlineLevel == prefix.onlineLevel &&
                                              entry.chapterName == prefix.chapterName &&
                                              entry.path == prefix.path;
                                   });
    if (!known)
    {
        prefixes.push_back(std::move(prefix));
    }
    // True only when the entry was added; a duplicate and a refused path both give false.
    return !known;
}

void PrecacheCollection::CollectByPrefix(PrecacheItemList& list,
                                         const PropertyBagGroupManager& database, int32_t type,
                                         const std::vector<Prefix>& prefixes, int32_t kind)
{
    // There is no stop at the first hit, so a group is filed once for every entry it matches. The
    // item of the last match stays current afterwards, and callers that add groups directly build
    // on that.
    ForEachGroup(database, type,
                 [&](const PropertyBagGroup& group)
                 {
                     for (const Prefix& prefix : prefixes)
                     {
                         if (StartsWithNoCase(group.GetFilename(), prefix.path))
                         {
                             list.SetCurrent({prefix.onlineLevel, prefix.chapterName, kind});
                             list.AddGroup(&group);
                         }
                     }
                 });
}

void PrecacheCollection::CollectForGameType(PrecacheItemList& list, const GameInfo& info,
                                            const PropertyBagGroupManager& database)
{
    const uint32_t type = info.GetGameType();
    // These are bit tests, and the campaign one comes first, so it wins if a type carries bits of
    // both masks.
    if ((type & GameInfo::kCampaignTypes) != 0)
    {
        // A campaign type without a campaign manager collects nothing; it does not fall back to
        // the army rules.
        if (CampaignManager::Exists())
        {
            CollectCampaign(list, database);
        }
    }
    else if ((type & GameInfo::kBastionTypes) != 0)
    {
        CollectSurvival(list, database);
    }
    else
    {
        CollectArmies(list, info, database);
    }
    // Back to level -1, no chapter and kind 3, so that a group added later is not filed under the
    // last army.
    list.SetCurrent({});
}

void PrecacheCollection::CollectSplatTextureKeys(const PrecacheItemList& list,
                                                 std::vector<Dictionary::Key>& textureKeys)
{
    for (const PrecacheItemList::ActionPair& pair : list.GetActions())
    {
        // The list stores action lists as const void*. The cast is valid only if the pointer given
        // to AddActionList came from an ActionList pointer, so nothing else may be passed there.
        // The leading :: selects the free functions, which the member of the same name would
        // otherwise hide.
        if (pair.what != nullptr)
        {
            ::CollectSplatTextureKeys(*static_cast<const ActionList*>(pair.what), textureKeys);
        }
    }
    for (const PrecacheItemList::GroupPair& pair : list.GetGroups())
    {
        if (pair.what != nullptr)
        {
            ::CollectSplatTextureKeys(*pair.what, textureKeys);
        }
    }
}

void PrecacheCollection::PrecacheGroundMarks(const PrecacheItemList& list)
{
    ModTerrainDeformation* marks = ModTerrainDeformation::Instance();
    if (marks == nullptr)
    {
        return;
    }
    std::vector<Dictionary::Key> textureKeys;
    CollectSplatTextureKeys(list, textureKeys);
    // All names are handed over before the single Precache call, so that it covers them. Invalid
    // keys have no string to look up and are left out.
    for (const Dictionary::Key key : textureKeys)
    {
        if (key != Dictionary::Key::INVALID)
        {
            marks->AddSplatName(Dictionary::Instance().GetString(key));
        }
    }
    marks->Precache();
}

size_t PrecacheCollection::PrecacheWargear(const PrecacheItemList& list,
                                           Wargear::PrecacheLoader& loader)
{
    size_t loaded = 0;
    for (const PrecacheItemList::GroupPair& pair : list.GetGroups())
    {
        // The type is checked before the wargear bag is asked for, so other groups on the list are
        // passed over.
        const Wargear* wargear = pair.what != nullptr && pair.what->GetType() == kWargearType
                                     ? QueryWargearBag(pair.what)
                                     : nullptr;
        if (wargear != nullptr)
        {
            // The same wargear listed under levels 5 and 12 is precached twice, once for each
            // item, and both results go into the sum.
            loaded += wargear->Precache(pair.item.onlineLevel, pair.item.chapterName, loader);
        }
    }
    return loaded;
}

void PrecacheCollection::WargearLoader::LoadTexture(const std::string& path)
{
    // Fetched through the warehouse as a UI texture and released at once; a texture the data
    // does not have loads as a resource without a device texture.
    const Inv::RefBase reference(Inv::Warehouse::Instance().GetResource(
        path.c_str(), RenderProxy::GetTextureTypeInfo(), Inv::Warehouse::kGetImmediate));
    // The cast gives null both for missing resource data and for data of another type; neither is
    // counted.
    const auto* texture = dynamic_cast<const RenderProxy::RPTexture*>(reference.GetResourceData());
    if (texture != nullptr && texture->GetTexture() != nullptr)
    {
        // Counts successful calls, not distinct textures: the same path loaded twice adds two.
        ++m_textures;
    }
}

void PrecacheCollection::WargearLoader::LoadAnimatorBlueprint(const std::string& name)
{
    // Loads the blueprint into the warehouse (its models with it). Nothing is held once the
    // load is done.
    const Inv::RefBase reference(Inv::Warehouse::Instance().GetResource(
        name.c_str(), GetAnimatorBlueprintType(), Inv::Warehouse::kGetImmediate));
    const auto* blueprint = dynamic_cast<const AnimatorBlueprint*>(reference.GetResourceData());
    // The order of these tests matters: front() on an empty model list is undefined, so the list
    // is checked before its first model is looked at.
    if (blueprint != nullptr && !blueprint->IsDefault() && !blueprint->GetModels().empty() &&
        blueprint->GetModels().front().model.IsValid() &&
        !blueprint->GetModels().front().model.IsDefault())
    {
        ++m_found;
    }
}
