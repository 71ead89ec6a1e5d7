#pragma once

// The front end's paperdoll stages (3D squad figures on small stages): the main menu, the army
// painter, hero selection, the campaign inventory (with one scene per planet) and race
// selection, each with its scene and per-squad placements. Read from the table "paperdolls"
// of the campaign and survival-mode tuning.
//
//   paperdolls = {
//       main_menu = { background_model = "...", default_camera_fov = 45 },
//       army_painter = { ... }, hero_selection = { ... }, campaign_inventory = { ... },
//       main_menu_sbp = "sbps\vendrake\ford_warden", main_menu_chapter_name = "ember",
//       race_selection = {
//           config = { ... },
//           squad_stage_settings = { { squad = "warden", position_marker = "m1",
//                                      chapter_key_name = "ember" } },
//           on_select_dca_action_name = "select",
//           anim_state_info = { state_machine = "paperdoll", select_state = "select" },
//       },
//       planet_background = { { planet_name = "cinder", background_screen = { ... } } },
//       squad_stage_settings = { { squad = "warden", position_marker = "m2" } },
//   }

#include <array>
#include <cstddef>
#include <map>
#include <string>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"

class AttributesInterface;
class PropertyBagGroup;

struct PaperdollScene
{
    std::string backgroundModel;
    std::string atmosphere;
    std::string defaultPositionMarker;
    std::string defaultCameraMarker;
    float defaultCameraFov = 60.0f;
    float selectStateDuration = 0.0f;
    float shadowNormalBias = 0.1f;
    float shadowDepthBias = 0.0012f;
};

struct SquadStageSettings
{
    std::string positionMarker;
    std::string cameraMarker;
    std::string chapterKeyName;
    float cameraFov = 60.0f;
    float selectStateDuration = 0.0f;
};

struct PaperdollStage
{
    PaperdollScene scene;
    std::map<Dictionary::Key, SquadStageSettings> squads;  // by squad name
    std::map<Dictionary::Key, PaperdollScene> planets;     // by planet name
};

class PaperdollSettings
{
public:
    enum Stage : size_t
    {
        kMainMenu = 0,
        kArmyPainter,
        kHeroSelection,
        kCampaignInventory,
        kRaceSelection,
        kStageCount,
    };
    static constexpr const char* kDefaultChapterName = "default";

    // Reads the table "paperdolls" of the current table; every stage starts empty.
    void Read(AttributesInterface& attributes);

    // The planet's scene of the stage, or the stage's own scene when the planet has none.
    const PaperdollScene& GetPlanetScene(Stage stage, Dictionary::Key planet) const;
    const SquadStageSettings* GetSquadStageSettings(Stage stage, Dictionary::Key squad) const;
    size_t GetPlanetSceneCount(Stage stage) const { return stages[stage].planets.size(); }
    // The n-th planet scene in key order; null past the end.
    const PaperdollScene* GetPlanetSceneAt(Stage stage, size_t n) const;
    // Null when empty.
    const char* GetMainMenuChapterName() const
    {
        return mainMenuChapterName.empty() ? nullptr : mainMenuChapterName.c_str();
    }

    std::array<PaperdollStage, kStageCount> stages;
    dca::Key onMouseOverDcaActionName;
    dca::Key onSelectDcaActionName;
    dca::Key stateMachine;
    dca::Key selectState;
    dca::Key idleState;
    const PropertyBagGroup* mainMenuSbp = nullptr;
    std::string mainMenuChapterName;
};
