#pragma once

// The squad window's 3D model viewer: the selected campaign squad's units, wearing the
// squad's wargear in the owner's team colours, posed on the front end's stage (the paperdoll
// page of the campaign tuning) and drawn into the window's render texture. Main thread;
// presentation only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/util/dictionary.h"
#include "game/game/src/frontend/scaleformfrontend/forms/armypainter.h"

class CampaignSquad;
class FrontEndModelScene;
class FrontEndVis;
class PropertyBagGroup;
class SFRenderTarget;
class Wargear;

class PaperdollView
{
public:
    // The equip effect of each wargear quality (common, rare, epic, legendary).
    static constexpr std::array<const char*, 4> kEquipEffects = {
        "UI\\paperdoll\\wargear_swap_common", "UI\\paperdoll\\wargear_swap_rare",
        "UI\\paperdoll\\wargear_swap_epic", "UI\\paperdoll\\wargear_swap_legendary"};
    // The scheme a campaign without team colours dresses its squads in.
    static constexpr const char* kDefaultScheme = "default";

    explicit PaperdollView(std::string textureName);
    ~PaperdollView();
    PaperdollView(const PaperdollView&) = delete;
    PaperdollView& operator=(const PaperdollView&) = delete;

    // A stage of width x height drawn in the render view (null: the front end's), its picture
    // shown in the target under the texture name.
    void ShowIn(SFRenderTarget& target, FrontEndVis* view, int32_t width, int32_t height);
    // The models, the stage and the picture go (the front end's 3D view has another owner).
    void Release(SFRenderTarget* target);
    bool IsShown() const { return m_scene != nullptr; }
    // No models, no turn.
    void Reset();
    // Takes the paperdoll page of the key and the camera of the window file; false without
    // a stage or for a key that names no page.
    bool LoadCamera(Dictionary::Key paperdollKey, const std::string& windowFile);
    // The chapter of the scheme name (the team colour manager's) on the models; nothing
    // without the manager.
    void SetColourScheme(std::string_view scheme);
    // The squad's loadout units, each wearing what the squad gives it; the model count.
    int32_t Rebuild(const CampaignSquad& squad);
    // The quality's effect on the first model and, for a weapon the first model's squad
    // blueprint carries, the weapon's equip animation. The effect's name; null without
    // models.
    const char* PlayEquipEffect(const Wargear& wargear);
    void SetRotation(float degrees);
    // Steps the stage and draws its picture.
    void Update(float seconds);

    FrontEndModelScene* GetScene() const { return m_scene.get(); }
    const ArmyPainterPreview& GetPicture() const { return m_picture; }

private:
    std::unique_ptr<FrontEndModelScene> m_scene;
    ArmyPainterPreview m_picture;
    float m_rotation = 0.0f;
};
