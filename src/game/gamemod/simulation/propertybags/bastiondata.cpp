/*
 * Turns the bastion table into hero records, ratings and a numbered wargear sequence, then answers
 * lookups from them. Load fills the records through ReadHeroLevels and ReadHeroInfo, which move
 * one shared table cursor, so a table that is entered has to be left again before the next sibling
 * key is read. The sequence is built last, from the finished records, and its order gives
 * GetWargearIndex and GetWargearByIndex their numbers. The level and prestige getters use
 * FindHeroItem instead, which counts list positions per hero.
 */
#include "game/gamemod/simulation/propertybags/bastiondata.h"

#include <limits>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey ModTuning::BastionData::kKey{"bastion"};

namespace ModTuning
{
namespace
{
// Length limit for the texts of ui_info, separate from the 255 that ReadImage passes for level
// images.
constexpr size_t kMaxHeroText = 511;

void ReadImage(AttributesInterface& attributes, const char* key, std::string& out)
{
    prop::GetStringWithDefault(attributes, key, "", BastionData::kMaxImageLength, out);
}

void ReadHeroLevels(AttributesInterface& attributes, BastionData::HeroTuning& hero)
{
    attributes.EnterTable("leveling");
    const size_t levels = attributes.GetChildCount();
    // The level lists are parallel: entry i of each one describes level i. Sizing them all up
    // front keeps a level without wargear as an empty list, so later levels don't move down.
    hero.levelWargear.resize(levels);
    hero.levelTitles.resize(levels);
    hero.levelImages.resize(levels);
    hero.levelBackgroundImages.resize(levels);
    for (size_t i = 0; i < levels; ++i)
    {
        attributes.EnterChild(i);
        ReadImage(attributes, "level_image", hero.levelImages[i]);
        ReadImage(attributes, "level_image_bg", hero.levelBackgroundImages[i]);
        hero.levelTitles[i] = prop::GetLocString(attributes, "level_title");
        prop::LoadPropertyBagGroupList(attributes, "wargear", BGT_Wargear, hero.levelWargear[i]);
        attributes.LeaveTable();
    }
    attributes.LeaveTable();

    attributes.EnterTable("prestige_levels");
    // Prestige entries have no background image list, which is why GetLevelImage ignores its
    // background flag for them.
    const size_t prestige = attributes.GetChildCount();
    hero.prestigeWargear.resize(prestige);
    hero.prestigeTitles.resize(prestige);
    hero.prestigeImages.resize(prestige);
    for (size_t i = 0; i < prestige; ++i)
    {
        attributes.EnterChild(i);
        ReadImage(attributes, "level_image", hero.prestigeImages[i]);
        hero.prestigeTitles[i] = prop::GetLocString(attributes, "level_title");
        prop::LoadPropertyBagGroupList(attributes, "wargear", BGT_Wargear, hero.prestigeWargear[i]);
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

void ReadHeroInfo(AttributesInterface& attributes, RaceBag::HeroInfo& info)
{
    // Starts from a fresh value so that abilities, which is appended to below, begins empty and
    // unread fields hold their defaults.
    info = RaceBag::HeroInfo{};
    attributes.EnterTable("ui_info");
    info.name = prop::GetLocString(attributes, "name");
    info.description = prop::GetLocString(attributes, "description");
    info.className = prop::GetLocString(attributes, "class_name");
    prop::GetStringWithDefault(attributes, "portrait_image", "", kMaxHeroText, info.portraitImage);
    prop::GetStringWithDefault(attributes, "portrait_image_small", "", kMaxHeroText,
                               info.portraitImageSmall);
    prop::GetStringWithDefault(attributes, "loading_screen_icon_texture", "", kMaxHeroText,
                               info.loadingScreenIconTexture);
    // The key and the member differ in name here: banner_image fills sidePanelImage.
    prop::GetStringWithDefault(attributes, "banner_image", "", kMaxHeroText, info.sidePanelImage);
    attributes.EnterTable("abilities");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        RaceBag::HeroAbilityInfo& ability = info.abilities.emplace_back();
        ability.name = prop::GetLocString(attributes, "name");
        ability.description = prop::GetLocString(attributes, "description");
        prop::GetStringWithDefault(attributes, "image_filename", "", kMaxHeroText,
                                   ability.imageFilename);
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    attributes.LeaveTable();
}

// Item n of the lists of every hero record of `hero`, counted over them in hero order.
template <class Item, class Lists>
const Item* FindHeroItem(const std::vector<BastionData::HeroTuning>& heroes,
                         const PropertyBagGroup* hero, int32_t n,
                         Lists BastionData::HeroTuning::*lists)
{
    // A hero may have several records, and n runs on across them. With records of 3 and 2 levels,
    // n = 4 fails 4 - 0 < 3, position becomes 3, and 4 - 3 = 1 picks the second level of the
    // second record. The result points into the record, so it is valid only until heroes is next
    // changed.
    if (n < 0 || hero == nullptr)
    {
        return nullptr;
    }
    int32_t position = 0;
    for (const BastionData::HeroTuning& record : heroes)
    {
        if (record.hero != hero)
        {
            continue;
        }
        const auto& items = record.*lists;
        // position never exceeds n, because a record is passed over only when n - position is at
        // least its size. The difference is therefore never negative and the cast below holds.
        if (n - position < static_cast<int32_t>(items.size()))
        {
            return &items[static_cast<size_t>(n - position)];
        }
        position += static_cast<int32_t>(items.size());
    }
    return nullptr;
}
}  // namespace

void BastionData::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Emptied first because everything below appends; a second load would otherwise add to the
    // first one's records and shift the wargear numbers.
    heroes.clear();
    performanceRatings.clear();
    m_wargearSequence.clear();
    paperdolls.Read(attributes);

    attributes.EnterTable("heroes");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        // An entry whose blueprint gives no squad group adds no record, but its table is still
        // left below to keep the cursor balanced.
        if (const PropertyBagGroup* hero =
                prop::GetPropertyBagGroup(attributes, "blueprint", BGT_Squad))
        {
            // The index logged is the entry's place in the table, which runs ahead of its place in
            // heroes once an entry has been skipped.
            dbTracef("Bastion -- Adding heroPBG %s at index %i.", hero->GetFilename().c_str(),
                     static_cast<int>(i));
            HeroTuning& record = heroes.emplace_back();
            record.hero = hero;
            ReadHeroLevels(attributes, record);
            ReadHeroInfo(attributes, record.info);
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();

    attributes.EnterTable("performance_ratings");
    const size_t ratings = attributes.GetChildCount();
    for (size_t i = 0; i < ratings; ++i)
    {
        attributes.EnterChild(i);
        int32_t score = 0;
        prop::GetIntWithDefault(attributes, "score", 0, score);
        // Ratings keep the order of the table; nothing here sorts them by score.
        performanceRatings.push_back({score, prop::GetLocString(attributes, "title")});
        attributes.LeaveTable();
    }
    attributes.LeaveTable();

    float seconds = 1.0f;
    prop::GetFloatWithDefault(attributes, "multi_kill_max_ticks", 0.0f,
                              std::numeric_limits<float>::max(), 1.0f, seconds);
    multiKillWindow = SecondsToTicks()(seconds);

    // The outer loop runs over the kind of list and the inner one over heroes. With hero A holding
    // level wargear a1, a2 and prestige a3, and hero B holding b1 and b2, the sequence is a1, a2,
    // b1, a3, b2, so a3 has index 3. Swapping the loops would renumber the wargear.
    for (const auto lists : {&HeroTuning::levelWargear, &HeroTuning::prestigeWargear})
    {
        for (const HeroTuning& hero : heroes)
        {
            for (const GroupList& list : hero.*lists)
            {
                m_wargearSequence.insert(m_wargearSequence.end(), list.begin(), list.end());
            }
        }
    }
    if (m_wargearSequence.size() > kMaxWargearEntries)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "bastion.heroes: %zu wargear entries are more than the %zu a 16-bit "
                              "index holds; the wargear past them has no index",
                              m_wargearSequence.size(), kMaxWargearEntries);
        // Cuts the end of the sequence, so prestige wargear of the last heroes goes first. The
        // hero records keep it, and the level and prestige getters still return it.
        m_wargearSequence.resize(kMaxWargearEntries);
    }
}

uint16_t BastionData::GetWargearIndex(const PropertyBagGroup* wargear) const
{
    // A group listed more than once gets the index of its first place, so an index taken from a
    // later duplicate doesn't survive a round trip through the group.
    for (size_t i = 0; i < m_wargearSequence.size(); ++i)
    {
        if (m_wargearSequence[i] == wargear)
        {
            // The cast loses nothing, since the cap in Load keeps i at 32766 or less, which also
            // stays clear of kNoWargear.
            return static_cast<uint16_t>(i);
        }
    }
    return kNoWargear;
}

const PropertyBagGroup* BastionData::GetWargearByIndex(uint16_t index) const
{
    // The bit test turns away kNoWargear along with every other value from 0x8000 up.
    if ((index & 0x8000u) != 0 || index >= m_wargearSequence.size())
    {
        return nullptr;
    }
    return m_wargearSequence[index];
}

const PropertyBagGroup* BastionData::GetLevelWargear(const PropertyBagGroup* hero, int32_t n) const
{
    const GroupList* list = FindHeroItem<GroupList>(heroes, hero, n, &HeroTuning::levelWargear);
    // Two cases give null: the hero has no level n, or the level exists but grants nothing.
    return list != nullptr && !list->empty() ? list->front() : nullptr;
}

const PropertyBagGroup* BastionData::GetPrestigeWargear(const PropertyBagGroup* hero,
                                                        int32_t n) const
{
    const GroupList* list = FindHeroItem<GroupList>(heroes, hero, n, &HeroTuning::prestigeWargear);
    return list != nullptr && !list->empty() ? list->front() : nullptr;
}

LocString BastionData::GetLevelTitle(const PropertyBagGroup* hero, int32_t n, bool prestige) const
{
    // Both member pointers have the same type, so one search serves either list; n counts within
    // the chosen list only.
    const LocString* title = FindHeroItem<LocString>(
        heroes, hero, n, prestige ? &HeroTuning::prestigeTitles : &HeroTuning::levelTitles);
    return title != nullptr ? *title : LocString::EmptyString();
}

std::string BastionData::GetLevelImage(const PropertyBagGroup* hero, int32_t n, bool background,
                                       bool prestige) const
{
    // prestige is tested first and wins over background when both are set.
    const auto lists = prestige     ? &HeroTuning::prestigeImages
                       : background ? &HeroTuning::levelBackgroundImages
                                    : &HeroTuning::levelImages;
    const std::string* image = FindHeroItem<std::string>(heroes, hero, n, lists);
    return image != nullptr ? *image : std::string();
}
}  // namespace ModTuning
