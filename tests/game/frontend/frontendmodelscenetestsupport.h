#pragma once

// The front-end stage over recording visuals and a small blueprint database: squads, their
// units with front-end attachments, wargear and weapons, and a campaign tuning whose paperdolls
// name the main menu's squad and chapter.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/dcakey.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "support/contentcapture.h"

namespace stagetest
{
inline std::string Text(dca::Key key)
{
    return dca::GetString(key);
}

inline std::vector<std::string> Texts(const std::vector<dca::Key>& keys)
{
    std::vector<std::string> out;
    for (const dca::Key key : keys)
    {
        out.emplace_back(dca::GetString(key));
    }
    return out;
}

// What the stage did to one visual.
struct VisualLog
{
    std::string animator;
    std::vector<std::string> created;   // the attachments it was made with
    std::vector<std::string> attached;  // attached later, in order
    std::vector<std::string> detached;
    std::vector<std::pair<int32_t, std::string>> started;  // action id, action
    std::vector<std::pair<int32_t, std::string>> stopped;  // action id, attachment
    std::map<std::string, std::string> states;
    std::vector<std::pair<std::string, std::string>> stateCalls;
    int32_t colourCalls = 0;
    TeamColourScheme colours;
    Math::Matrix43f transform;
    std::map<std::string, Math::Matrix43f> markers;  // the markers the model has
    float hitRadius = 0.0f;  // above 0: rays passing this near its position hit it
    bool visible = true;
    int32_t refreshes = 0;
    float updated = 0.0f;
    bool released = false;  // reported to the visualisation
    bool destroyed = false;
};

class RecordingVisual final : public FrontEndModelVisual
{
public:
    explicit RecordingVisual(std::shared_ptr<VisualLog> log) : m_log(std::move(log)) {}
    ~RecordingVisual() override { m_log->destroyed = true; }

    void SetState(dca::Key variable, dca::Key value) override
    {
        m_log->states[Text(variable)] = Text(value);
        m_log->stateCalls.emplace_back(Text(variable), Text(value));
    }
    dca::Key GetState(dca::Key variable) const override
    {
        const auto found = m_log->states.find(Text(variable));
        return found != m_log->states.end() ? dca::GetKey(found->second) : dca::Key::INVALID;
    }
    int32_t StartAction(dca::Key action) override
    {
        m_log->started.emplace_back(++m_nextId, Text(action));
        return m_nextId;
    }
    void StopAction(int32_t id, dca::Key attachment) override
    {
        m_log->stopped.emplace_back(id, Text(attachment));
    }
    void Attach(dca::Key attachment) override { m_log->attached.push_back(Text(attachment)); }
    void Detach(dca::Key attachment) override { m_log->detached.push_back(Text(attachment)); }
    void SetTeamColour(const TeamColourScheme& scheme) override
    {
        ++m_log->colourCalls;
        m_log->colours = scheme;
    }
    void SetTransform(const Math::Matrix43f& transform) override { m_log->transform = transform; }
    Math::Matrix43f GetTransform() const override { return m_log->transform; }
    bool GetMarkerTransform(const char* name, Math::Matrix43f& out) const override
    {
        const auto found = m_log->markers.find(name);
        if (found == m_log->markers.end())
        {
            return false;
        }
        out = found->second;
        return true;
    }
    void SetVisible(bool visible) override { m_log->visible = visible; }
    void Refresh() override { ++m_log->refreshes; }
    void Update(float seconds) override { m_log->updated += seconds; }
    Visual* GetVisual() const override { return nullptr; }

    VisualLog& Log() const { return *m_log; }

private:
    std::shared_ptr<VisualLog> m_log;
    int32_t m_nextId = 100;
};

// Installed while it lives; keeps the log of every visual it made, in order.
class RecordingFactory final : public FrontEndModelFactory
{
public:
    RecordingFactory() { FrontEndModelFactory::Install(this); }
    ~RecordingFactory() override { FrontEndModelFactory::Install(nullptr); }
    RecordingFactory(const RecordingFactory&) = delete;
    RecordingFactory& operator=(const RecordingFactory&) = delete;

    std::unique_ptr<FrontEndModelVisual> CreateModel(
        const std::string& animator, const std::vector<dca::Key>& attachments) override
    {
        if (refuse)
        {
            return nullptr;
        }
        auto log = std::make_shared<VisualLog>();
        log->animator = animator;
        log->created = Texts(attachments);
        logs.push_back(log);
        auto visual = std::make_unique<RecordingVisual>(log);
        made.push_back(visual.get());
        return visual;
    }
    void QueueObjectUpdate(FrontEndModelVisual& visual) override
    {
        static_cast<RecordingVisual&>(visual).Log().released = true;
        made.erase(std::remove(made.begin(), made.end(), &visual), made.end());
    }
    // The live visuals with a hit radius that pass that near the ray, in the order they were
    // made (or the reverse, for the order tests).
    void QueryRay(const Math::Rayf& ray, std::vector<const FrontEndModelVisual*>& hits) override
    {
        std::vector<const RecordingVisual*> order = made;
        if (reverseHits)
        {
            std::reverse(order.begin(), order.end());
        }
        for (const RecordingVisual* visual : order)
        {
            const VisualLog& log = visual->Log();
            if (log.hitRadius <= 0.0f)
            {
                continue;
            }
            const Math::Vector3f to = log.transform.Row(3) - ray.origin;
            const float along =
                to.x * ray.direction.x + to.y * ray.direction.y + to.z * ray.direction.z;
            const float away = to.x * to.x + to.y * to.y + to.z * to.z - along * along;
            if (along > 0.0f && away <= log.hitRadius * log.hitRadius)
            {
                hits.push_back(visual);
            }
        }
    }

    bool refuse = false;
    bool reverseHits = false;
    std::vector<const RecordingVisual*> made;
    std::vector<std::shared_ptr<VisualLog>> logs;
};

// The database of the stage tests:
// - "sbps\solo": one trooper (no leader bag);
// - "sbps\patrol": a sergeant (leader, his own blade) and three troopers;
// - "sbps\armed": the sergeant alone with the squad's default rifle;
// - "sbps\hero": the main menu's squad, the sergeant with the squad's banner (no weapon);
// - "sbps\trio": three troopers, the loadout's only unit;
// - "racebps\stagers": race 0 (picture "races/stagers"), whose heroes are the patrol, the trio
//   and one without a squad;
// - "sbps\warden": one unit drawn as the sample warden (picture tests: the visual layer's
//   animator visuals of the build's sample models);
// - the survival mode's main menu page: "survival_spot";
// - the sergeant's attachments: "helm"; "trim" for levels 2 to 5; "cloak_ember" for the chapter
//   "ember"; wargear "rifle" (a gun, template "rifle"), "blade" (melee, template "sword"),
//   "banner" (an accessory with the model "flag"), "sidearm" (a pistol whose equip keys set
//   "weapon_state" to "drawn" or "holstered").
class StageBlueprints
{
public:
    StageBlueprints()
    {
        const std::string squadBags = "squad_ui_ext = {}\nsquad_formation_ext = {}\n";
        m_folder.Write(
            "SBPs/solo.attr",
            "squad_loadout_ext = { unit_list = { { type = \"ebps\\trooper\" } } }\n" + squadBags);
        m_folder.Write("SBPs/patrol.attr",
                       "squad_loadout_ext = { unit_list = { { type = \"ebps\\sergeant\" }, "
                       "{ type = \"ebps\\trooper\", max = 3, num = 3 } } }\n" +
                           squadBags);
        m_folder.Write(
            "SBPs/armed.attr",
            "squad_loadout_ext = { unit_list = { { type = \"ebps\\sergeant\" } } }\n"
            "squad_wargear_ext = { default_wargear = { \"wargear\\wargear\\rifle\" } }\n" +
                squadBags);
        m_folder.Write(
            "SBPs/hero.attr",
            "squad_loadout_ext = { unit_list = { { type = \"ebps\\sergeant\" } } }\n"
            "squad_wargear_ext = { default_wargear = { \"wargear\\wargear\\banner\" } }\n" +
                squadBags);
        m_folder.Write("SBPs/trio.attr",
                       "squad_loadout_ext = { unit_list = { { type = \"ebps\\trooper\", max = 3, "
                       "num = 3 } } }\n" +
                           squadBags);
        m_folder.Write(
            "RaceBPs/stagers.attr",
            R"(race_bag = { race_id = 0, race_is_playable = true, race_path = { image_filename = "races/stagers" },
    hero_list = {
    { name = "Sergeant", unit_sbp = "sbps\patrol" }, { name = "Trio", unit_sbp = "sbps\trio" },
    { name = "Nobody" } } }
)");
        m_folder.Write(
            "SBPs/warden.attr",
            "squad_loadout_ext = { unit_list = { { type = \"ebps\\warden\" } } }\n" + squadBags);
        m_folder.Write(
            "EBPs/warden.attr",
            R"(entity_blueprint_ext = { art_name = "races\vendrake\troops\warden_of_the_ford" }
)");
        m_folder.Write("EBPs/trooper.attr", R"(entity_blueprint_ext = { art_name = "units\trooper",
    animator_attachments = { "trooper_body" } }
)");
        m_folder.Write("EBPs/sergeant.attr",
                       R"(entity_blueprint_ext = { art_name = "units\sergeant",
    animator_attachments = { "helm" },
    online_level_animator_attachments = { { attachment = "trim", minimum_level = 2, maximum_level = 5 } },
    chapter_animator_attachments = { { attachment = "cloak_ember", chapter_key_name = "ember" } } }
leader_ext = {}
wargear_ext = { default_wargear = { "wargear\wargear\blade" } }
)");
        m_folder.Write("weapons/Weapon/sword.attr", "weapon_bag = { is_melee = true }\n");
        m_folder.Write("weapons/Weapon/gun.attr", "weapon_bag = { is_melee = false }\n");
        m_folder.Write("wargear/wargear/rifle.attr",
                       R"(wargear = { type = "weapon", slot = 1, weapons = { "weapons\weapon\gun" },
    render_models = { "rifle_model" }, animation_template = "rifle",
    chapter_render_models = { { render_model = "rifle_ember", chapter_key_name = "ember" } } }
)");
        m_folder.Write(
            "wargear/wargear/blade.attr",
            R"(wargear = { type = "weapon", slot = 2, weapons = { "weapons\weapon\sword" },
    render_models = { "blade_model" }, animation_template = "sword" }
)");
        m_folder.Write("weapons/Weapon/pistol.attr",
                       R"(weapon_bag = { is_melee = false, anim_table = { on_equip = {
    on_equip_state_machine = "weapon_state", on_equip_value = "drawn",
    on_unequip_value = "holstered" } } }
)");
        m_folder.Write(
            "wargear/wargear/sidearm.attr",
            R"(wargear = { type = "weapon", slot = 3, weapons = { "weapons\weapon\pistol" } }
)");
        m_folder.Write("wargear/wargear/banner.attr",
                       R"(wargear = { type = "accessory", render_models = { "flag" } }
)");
        m_folder.Write("attributes.attr", "wargear_tag = { \"gear\" }\n");
        std::string tuning = testsupport::EmptyTuningBags() + "leveling = {}\n";
        const std::string emptyCampaign = "campaign = {}\n";
        tuning.replace(tuning.find(emptyCampaign), emptyCampaign.size(),
                       R"(campaign = { paperdolls = {
    main_menu = { default_position_marker = "menu_spot", default_camera_marker = "menu_eye",
                  default_camera_fov = 45, select_state_duration = 2 },
    army_painter = { default_position_marker = "painter_spot" },
    main_menu_sbp = "sbps\hero", main_menu_chapter_name = "ember",
    squad_stage_settings = { { squad = "hero", position_marker = "hero_spot",
                               camera_marker = "hero_eye", camera_fov = 30 } },
} }
)");
        const std::string emptyBastion = "bastion = {}\n";
        tuning.replace(tuning.find(emptyBastion), emptyBastion.size(),
                       "bastion = { paperdolls = { main_menu = { default_position_marker = "
                       "\"survival_spot\" } } }\n");
        m_folder.Write("Tuning/tuning.attr", tuning);
        testsupport::ContentCapture capture;
        m_families = FamilyManager::Create(GameBlueprints::kBasePath);
        m_loaded = m_families && m_folder.Load();
        for (const std::string& line : capture.Lines())
        {
            m_errors += line + "\n";
        }
    }

    ~StageBlueprints()
    {
        if (m_families)
        {
            FamilyManager::Destroy();
        }
    }
    StageBlueprints(const StageBlueprints&) = delete;
    StageBlueprints& operator=(const StageBlueprints&) = delete;

    bool IsLoaded() const { return m_loaded; }
    const std::string& Errors() const { return m_errors; }

    static const PropertyBagGroup* Squad(const char* name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }
    static const PropertyBagGroup* WargearGroup(const char* name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }

private:
    testsupport::BlueprintFolder m_folder;
    bool m_families = false;
    bool m_loaded = false;
    std::string m_errors;
};
}  // namespace stagetest
