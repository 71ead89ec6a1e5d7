/*
 * Turns a squad's interface and speech attributes into fields, then answers lookups that depend on
 * a chapter. Load reads what the squad's own table holds; PostLoadValidate has to follow it,
 * because it takes the name bag and the texture folder from other property bags. The path getters
 * start from that folder, so on a new object they use the neutral one until then. Speech and icon
 * lookups share one matching rule: the first entry for the chapter wins, and the squad's plain
 * value serves when none matches.
 */
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"

#include <algorithm>

#include "engine/base/asciicase.h"
#include "engine/base/stringhelpers.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squadnamebag.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/unitratings.h"

const PropertyBagKey SquadUIExtInfo::kKey{"squad_ui_ext"};

namespace
{
constexpr int32_t kSquadNameSets = 18;
constexpr int32_t kAreaOutlineArrows = 23;
constexpr size_t kMaxChapterNameLength = 127;

// An empty chapter matches nothing, not even an entry with an empty name, so callers without a
// chapter fall through to the default. Both names are converted to UTF-8 because the comparison
// works on narrow strings.
bool SameChapter(const std::u16string& name, std::u16string_view chapter)
{
    return !chapter.empty() && base::EqualsNoCase(ast::WideToUtf8String(name),
                                                  ast::WideToUtf8String(std::u16string(chapter)));
}

// The entries of the table `tableName`, each a chapter name and the codes of `listName`.
void ReadChapterSpeechOverrides(AttributesInterface& attributes, std::string_view tableName,
                                std::string_view listName,
                                std::vector<SquadUIExtInfo::ChapterSpeechOverride>& out)
{
    // Clearing first keeps a repeated Load from appending to the entries of the last one.
    out.clear();
    attributes.EnterTable(tableName);
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        // The reference stays valid for this pass only: the next emplace_back may move the
        // vector's storage. The entry is kept even if its chapter name turns out empty.
        SquadUIExtInfo::ChapterSpeechOverride& entry = out.emplace_back();
        std::string name;
        prop::GetStringWithDefault(attributes, "chapter_key_name", "", kMaxChapterNameLength, name);
        entry.chapterKeyName = ast::Utf8ToWideString(name);
        ReadSpeechCodeList(listName, attributes, entry.codes, 3);
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

// Returns a reference into the list or to the fallback, not a copy, so it must not be held across
// another Load, which clears the lists.
const SpeechCodeList& FindSpeaker(const std::vector<SquadUIExtInfo::ChapterSpeechOverride>& list,
                                  std::u16string_view chapter, const SpeechCodeList& fallback)
{
    for (const SquadUIExtInfo::ChapterSpeechOverride& entry : list)
    {
        if (SameChapter(entry.chapterKeyName, chapter))
        {
            return entry.codes;
        }
    }
    return fallback;
}

// Taking the smaller of the two sizes means resize can only shorten, never pad. A path of 520
// bytes loses its last 9; one of 511 or fewer is unchanged.
std::string CutPath(std::string path)
{
    path.resize(std::min(path.size(), SquadUIExtInfo::kMaxPathLength));
    return path;
}
}  // namespace

int32_t SquadUIExtInfo::ParseMinimapBlipOverride(std::string_view name)
{
    struct Entry
    {
        const char* name;
        int32_t code;
    };
    // The codes are written out because position does not give them: "vehicle" is the eighth
    // entry, at index 7, but has code 8.
    static constexpr Entry kTable[] = {{"victory_point", 0}, {"requisition", 1}, {"power", 2},
                                       {"squad", 3},         {"boss", 4},        {"building", 5},
                                       {"hero", 6},          {"vehicle", 8}};
    for (const Entry& entry : kTable)
    {
        if (base::EqualsNoCase(name, entry.name))
        {
            return entry.code;
        }
    }
    // The same value as the field's initial one, so an unknown name and no override look alike to
    // readers of the field.
    return -1;
}

void SquadUIExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    ReadUIInfoTexts(ui, attributes, "");
    ReadUnitRatings(unitRatings, attributes);
    prop::GetBoolWithDefault(attributes, "show_count", false, showCount);
    prop::GetBoolWithDefault(attributes, "hero_portrait", false, heroPortrait);
    prop::GetIntWithDefault(attributes, "ui_priority", 0, uiPriority);
    prop::GetIntWithDefault(attributes, "ui_group_position", 1, uiGroupPosition);

    // A name naming a group of another type is reported by the reader and sets no names.
    squadNameSet = prop::GetPropertyBagGroup(attributes, "squad_name_set", kSquadNameSets);
    // Drops the pointer of an earlier load, which may not belong to the set just read;
    // PostLoadValidate looks the bag up again.
    squadNameBag = nullptr;

    // The speech keys down to the matching LeaveTable are read relative to this table. The calls
    // must stay paired, or the later keys would be looked up in the wrong table.
    attributes.EnterTable("speech");
    ReadSpeechCodeList("speaker_specific", attributes, speakerSpecific, 3);
    ReadSpeechCodeList("speaker_generic", attributes, speakerGeneric, 3);
    ReadSpeechBlock(speech, attributes, "");
    ReadChapterSpeechOverrides(attributes, "speaker_specific_chapter_overrides", "speaker_specific",
                               speakerSpecificOverrides);
    ReadChapterSpeechOverrides(attributes, "speaker_generic_chapter_overrides", "speaker_generic",
                               speakerGenericOverrides);
    attributes.LeaveTable();

    // Scratch string shared by "selection_group" here and "minimap_blip_override" at the end; each
    // is converted right after its read, before the string is used again.
    std::string text;
    prop::GetStringWithDefault(attributes, "selection_group", "", kMaxNameLength, text);
    selectionGroup = Dictionary::Instance().GetKey(text);
    prop::GetBoolWithDefault(attributes, "show_decorator", true, showDecorator);
    prop::GetBoolWithDefault(attributes, "simple_decorator", false, simpleDecorator);
    prop::GetBoolWithDefault(attributes, "allow_squad_tab", true, allowSquadTab);
    int32_t button = 1;
    prop::GetIntWithDefault(attributes, "build_button_index", 1, button);
    // The attribute counts from 1 and the field from 0: 1 becomes 0 and 3 becomes 2. Zero and
    // negative values log the warning and all become -1, so the field has a single value for no
    // button.
    if (button < 1)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "WARNING: squad_ui_ext.build_button_index %d is below 1; the squad "
                              "has no build button",
                              button);
        buildButtonIndex = -1;
    }
    else
    {
        buildButtonIndex = button - 1;
    }

    facingArrow = prop::GetPropertyBagGroup(attributes, "facing_arrow", kAreaOutlineArrows);
    prop::GetStringWithDefault(attributes, "icon_name", "", kMaxNameLength, iconName);

    iconOverrides.clear();
    attributes.EnterTable("icon_name_chapter_overrides");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        std::string chapter;
        std::string icon;
        prop::GetStringWithDefault(attributes, "chapter_key_name", "", kMaxChapterNameLength,
                                   chapter);
        prop::GetStringWithDefault(attributes, "icon_name", "", kMaxNameLength, icon);
        // Half-filled entries are dropped: one without a chapter could never match, and one
        // without an icon would yield a portrait path ending at the folder.
        if (!chapter.empty() && !icon.empty())
        {
            iconOverrides.push_back({ast::Utf8ToWideString(chapter), icon});
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();

    prop::GetStringWithDefault(attributes, "decorator_name", "", kMaxNameLength, decoratorName);
    squadName = prop::GetLocString(attributes, "squad_name");
    squadType = prop::GetLocString(attributes, "squad_type");
    prop::GetStringWithDefault(attributes, "minimap_blip_override", "", kMaxNameLength, text);
    minimapBlipOverride = ParseMinimapBlipOverride(text);
}

void SquadUIExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    // The lookups here read bags of other groups and the squad's own loadout, which is why they
    // wait until loading is done instead of running in Load.
    squadNameBag = squadNameSet != nullptr ? Query<SquadNameBag>(*squadNameSet) : nullptr;
    // Set before the lookups, so a missing loadout, an empty unit list, a null blueprint or a unit
    // without a UI bag all leave the neutral folder in place.
    textureFolder = kNeutralFolder;
    const SquadLoadoutExtInfo* loadout = Query<SquadLoadoutExtInfo>(group);
    const PropertyBagGroup* first = loadout != nullptr && !loadout->unitList.empty()
                                        ? loadout->unitList.front().entityBlueprint
                                        : nullptr;
    const UIExtInfo* unitUI = first != nullptr ? Query<UIExtInfo>(*first) : nullptr;
    if (unitUI != nullptr)
    {
        textureFolder = unitUI->textureFolder;
        // The getters join folder and subfolder without a separator, so the folder must end in a
        // slash. The empty test comes first because back() on an empty string is undefined.
        if (!textureFolder.empty() && textureFolder.back() != '/')
        {
            textureFolder += '/';
        }
    }
}

void SquadUIExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    // The name bag needs no entry of its own, since it is queried from the name set reported here.
    collector.AddGroup(squadNameSet);
    collector.AddGroup(facingArrow);
}

const SpeechCodeList& SquadUIExtInfo::GetSpeakerSpecific(std::u16string_view chapter) const
{
    return FindSpeaker(speakerSpecificOverrides, chapter, speakerSpecific);
}

const SpeechCodeList& SquadUIExtInfo::GetSpeakerGeneric(std::u16string_view chapter) const
{
    return FindSpeaker(speakerGenericOverrides, chapter, speakerGeneric);
}

std::string SquadUIExtInfo::GetPortraitPath(std::u16string_view chapter) const
{
    // Overrides are tried before the plain icon, so a chapter can have a portrait even when
    // iconName is empty. With the neutral folder and an override icon "x" the result is
    // "DATA:UI/textures/neutral/portraits/x".
    for (const ChapterIconOverride& entry : iconOverrides)
    {
        if (SameChapter(entry.chapterKeyName, chapter))
        {
            return CutPath(textureFolder + "portraits/" + entry.iconName);
        }
    }
    return iconName.empty() ? std::string() : CutPath(textureFolder + "portraits/" + iconName);
}

std::vector<std::string> SquadUIExtInfo::GetPrecacheTexturePaths() const
{
    // Built from iconName and decoratorName alone. With both set the list has nine paths: three
    // for the icon's folders and three decorator sides for each name. An icon alone gives six, a
    // decorator alone three, neither none.
    std::vector<std::string> paths;
    if (!iconName.empty())
    {
        for (const char* folder : {"icon_squads/", "portraits/", "squad_tabs/"})
        {
            paths.push_back(CutPath(textureFolder + folder + iconName));
        }
    }
    // The icon name serves as a decorator name too, so its decorator textures are listed even when
    // a separate decorator is set. If both names are equal, their three paths appear twice.
    for (const std::string* name : {&decoratorName, &iconName})
    {
        if (name->empty())
        {
            continue;
        }
        for (const char* side : {"_self", "_enemy", "_ally"})
        {
            paths.push_back(CutPath(textureFolder + "decorators/" + *name + side));
        }
    }
    return paths;
}
