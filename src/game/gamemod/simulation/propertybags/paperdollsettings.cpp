/*
 * Reads the "paperdolls" table into one entry per stage, each with a default scene, scenes by
 * planet and marker settings by squad. Read walks the nested tables in step with EnterTable and
 * LeaveTable, and the helpers read from whichever table is current, so each must be called at the
 * right depth and leave it as it was. Squad and planet names become dictionary keys, and the
 * lookup methods need those same keys. The lookups return references and pointers into the stage
 * maps, so a later Read makes them stale.
 */
#include "game/gamemod/simulation/propertybags/paperdollsettings.h"

#include <iterator>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
constexpr size_t kMaxLongText = 511;
constexpr size_t kMaxText = 255;

void ReadText(AttributesInterface& attributes, const char* key, size_t maxLength, std::string& out)
{
    prop::GetStringWithDefault(attributes, key, "", maxLength, out);
}

void ReadScene(AttributesInterface& attributes, PaperdollScene& scene)
{
    ReadText(attributes, "atmosphere", kMaxLongText, scene.atmosphere);
    ReadText(attributes, "background_model", kMaxLongText, scene.backgroundModel);
    ReadText(attributes, "default_position_marker", kMaxText, scene.defaultPositionMarker);
    ReadText(attributes, "default_camera_marker", kMaxText, scene.defaultCameraMarker);
    prop::GetFloatWithDefault(attributes, "default_camera_fov", 60.0f, scene.defaultCameraFov);
    prop::GetFloatWithDefault(attributes, "select_state_duration", 0.0f, 1000.0f, 0.0f,
                              scene.selectStateDuration);
    prop::GetFloatWithDefault(attributes, "shadow_normal_bias", -1000.0f, 1000.0f, 0.1f,
                              scene.shadowNormalBias);
    prop::GetFloatWithDefault(attributes, "shadow_depth_bias", -1000.0f, 1000.0f, 0.0012f,
                              scene.shadowDepthBias);
}

// Starts from a fresh scene, so nothing from an earlier read shows through.
void ReadStageScene(AttributesInterface& attributes, const char* table, PaperdollScene& out)
{
    out = PaperdollScene{};
    attributes.EnterTable(table);
    ReadScene(attributes, out);
    attributes.LeaveTable();
}

// The entries of "squad_stage_settings" of the current table, each stored under its squad's
// name in every stage of `stages`; entries without a squad name are skipped.
template <size_t N>
void ReadSquadStageSettings(AttributesInterface& attributes, bool withChapter,
                            std::array<PaperdollStage, PaperdollSettings::kStageCount>& all,
                            const PaperdollSettings::Stage (&stages)[N])
{
    attributes.EnterTable("squad_stage_settings");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        std::string squad;
        ReadText(attributes, "squad", kMaxText, squad);
        // An unnamed entry is skipped, but its table is still left below; otherwise the next
        // EnterChild would start one level too deep.
        if (!squad.empty())
        {
            SquadStageSettings settings;
            ReadText(attributes, "position_marker", kMaxText, settings.positionMarker);
            ReadText(attributes, "camera_marker", kMaxText, settings.cameraMarker);
            prop::GetFloatWithDefault(attributes, "camera_fov", 60.0f, settings.cameraFov);
            // Without the flag a "chapter_key_name" in the file is not read and the field keeps
            // its initial value.
            if (withChapter)
            {
                ReadText(attributes, "chapter_key_name", kMaxText, settings.chapterKeyName);
            }
            prop::GetFloatWithDefault(attributes, "select_state_duration", 0.0f, 1000.0f, 0.0f,
                                      settings.selectStateDuration);
            const Dictionary::Key key = Dictionary::Instance().GetKey(squad);
            for (const PaperdollSettings::Stage stage : stages)
            {
                // Every listed stage gets its own copy. When a squad is listed twice, the later
                // entry replaces the earlier one.
                all[stage].squads[key] = settings;
            }
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

dca::Key ReadDcaText(AttributesInterface& attributes, const char* key)
{
    std::string text;
    ReadText(attributes, key, kMaxText, text);
    return dca::GetKey(text);
}
}  // namespace

void PaperdollSettings::Read(AttributesInterface& attributes)
{
    mainMenuSbp = nullptr;
    attributes.EnterTable("paperdolls");
    // Drops all scenes, planets and squads of an earlier read; the map entries below are only
    // added or replaced, so old names would otherwise remain.
    stages = {};
    ReadStageScene(attributes, "army_painter", stages[kArmyPainter].scene);
    ReadStageScene(attributes, "main_menu", stages[kMainMenu].scene);
    mainMenuSbp = prop::GetPropertyBagGroup(attributes, "main_menu_sbp", BGT_Squad);
    prop::GetStringWithDefault(attributes, "main_menu_chapter_name", kDefaultChapterName, kMaxText,
                               mainMenuChapterName);
    ReadStageScene(attributes, "hero_selection", stages[kHeroSelection].scene);
    ReadStageScene(attributes, "campaign_inventory", stages[kCampaignInventory].scene);

    attributes.EnterTable("race_selection");
    ReadStageScene(attributes, "config", stages[kRaceSelection].scene);
    // This list sits inside "race_selection" and so must be read before that table is left. It
    // fills the race selection stage alone, and is the one that carries chapter names.
    ReadSquadStageSettings(attributes, true, stages, {kRaceSelection});
    onMouseOverDcaActionName = ReadDcaText(attributes, "on_mouse_over_dca_action_name");
    onSelectDcaActionName = ReadDcaText(attributes, "on_select_dca_action_name");
    attributes.EnterTable("anim_state_info");
    stateMachine = ReadDcaText(attributes, "state_machine");
    selectState = ReadDcaText(attributes, "select_state");
    idleState = ReadDcaText(attributes, "idle_state");
    attributes.LeaveTable();
    attributes.LeaveTable();

    attributes.EnterTable("planet_background");
    const size_t planets = attributes.GetChildCount();
    for (size_t i = 0; i < planets; ++i)
    {
        attributes.EnterChild(i);
        std::string name;
        ReadText(attributes, "planet_name", kMaxText, name);
        PaperdollScene scene;
        ReadStageScene(attributes, "background_screen", scene);
        // Planet scenes are stored for the campaign inventory stage alone. A planet named twice
        // keeps its last scene.
        stages[kCampaignInventory].planets[Dictionary::Instance().GetKey(name)] = scene;
        attributes.LeaveTable();
    }
    attributes.LeaveTable();

    // A second list of the same name, directly under "paperdolls", is shared by the other four
    // stages. It can be reached only now that "race_selection" and "planet_background" have been
    // left; one entry for a squad lands in all four maps.
    ReadSquadStageSettings(attributes, false, stages,
                           {kArmyPainter, kCampaignInventory, kMainMenu, kHeroSelection});
    attributes.LeaveTable();
}

// An unknown planet gives the stage's default scene, so there is always a scene to return. Since
// Read adds planets to the campaign inventory only, other stages it has filled answer with their
// default for any planet.
const PaperdollScene& PaperdollSettings::GetPlanetScene(Stage stage, Dictionary::Key planet) const
{
    const auto found = stages[stage].planets.find(planet);
    return found != stages[stage].planets.end() ? found->second : stages[stage].scene;
}

// Unlike the planet lookup there is no default: null means the squad has no entry for this stage,
// and the caller must check for it.
const SquadStageSettings* PaperdollSettings::GetSquadStageSettings(Stage stage,
                                                                   Dictionary::Key squad) const
{
    const auto found = stages[stage].squads.find(squad);
    return found != stages[stage].squads.end() ? &found->second : nullptr;
}

// Counts from 0 in the map's own order, which need not be the file's. The size check comes first
// because std::next must not step past the end: with three planets, 2 gives the last scene and 3
// gives null.
const PaperdollScene* PaperdollSettings::GetPlanetSceneAt(Stage stage, size_t n) const
{
    const auto& planets = stages[stage].planets;
    return n < planets.size() ? &std::next(planets.begin(), static_cast<std::ptrdiff_t>(n))->second
                              : nullptr;
}
