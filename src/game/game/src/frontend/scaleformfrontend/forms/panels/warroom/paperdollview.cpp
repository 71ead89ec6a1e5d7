/*
 * Builds a small 3D stage, fills it with the models of a campaign squad and draws the result as a
 * picture in a Scaleform render target. ShowIn has to come first, since it creates the scene that
 * the other calls work on; without a scene they do nothing or return an empty result. LoadCamera,
 * SetColourScheme and Rebuild then set the stage up, and Update steps and draws it. The turn angle
 * is kept outside the scene, so it outlives a scene that is replaced or released.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/paperdollview.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/dcakey.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/scaleform/sfrendertarget.h"

PaperdollView::PaperdollView(std::string textureName) : m_picture(std::move(textureName)) {}

PaperdollView::~PaperdollView()
{
    if (m_scene != nullptr)
    {
        m_scene->ClearModels();
    }
}

// Sizes are raised to at least 1 before the comparison, so a request for 0 x 0 keeps a scene that
// reports 1 x 1. Any other size replaces the scene, and the new one needs its camera, colours and
// models again.
void PaperdollView::ShowIn(SFRenderTarget& target, FrontEndVis* view, int32_t width, int32_t height)
{
    if (m_scene == nullptr || m_scene->GetWidth() != std::max(width, 1) ||
        m_scene->GetHeight() != std::max(height, 1))
    {
        if (m_scene != nullptr)
        {
            // The new scene is constructed before the assignment destroys the old one, so without
            // this call both would hold models for a moment.
            m_scene->ClearModels();
        }
        m_scene = std::make_unique<FrontEndModelScene>(width, height);
    }
    if (view != nullptr)
    {
        m_scene->SetRenderView(view);
    }
    // A new scene knows nothing of the turn set earlier, so the remembered angle is handed over
    // here.
    m_scene->SetRotation(m_rotation);
    m_picture.ShowIn(target, m_scene->GetWidth(), m_scene->GetHeight());
    m_picture.SetEnabled(true);
}

void PaperdollView::Release(SFRenderTarget* target)
{
    if (m_scene != nullptr)
    {
        m_scene->ClearModels();
        m_scene.reset();
    }
    if (target != nullptr)
    {
        m_picture.Release(*target);
    }
}

void PaperdollView::Reset()
{
    m_rotation = 0.0f;
    if (m_scene != nullptr)
    {
        m_scene->ClearModels();
        m_scene->SetRotation(0.0f);
    }
}

bool PaperdollView::LoadCamera(Dictionary::Key paperdollKey, const std::string& windowFile)
{
    return m_scene != nullptr && m_scene->Load(paperdollKey, windowFile);
}

void PaperdollView::SetColourScheme(std::string_view scheme)
{
    const TeamColourManager* colours = TeamColourManager::Instance();
    if (m_scene == nullptr || colours == nullptr)
    {
        return;
    }
    // An empty scheme name falls back to kDefaultScheme.
    const Chapter chapter = colours->FindChapter(scheme.empty() ? kDefaultScheme : scheme);
    m_scene->SetChapter(&chapter);
}

int32_t PaperdollView::Rebuild(const CampaignSquad& squad)
{
    if (m_scene == nullptr)
    {
        return 0;
    }
    m_scene->ClearModels();
    const PropertyBagGroup* squadGroup = squad.GetEffectiveBlueprint();
    const SquadLoadoutExtInfo* loadout =
        squadGroup != nullptr ? Query<SquadLoadoutExtInfo>(*squadGroup) : nullptr;
    if (loadout == nullptr)
    {
        return 0;
    }
    // The scene gets the squad's key before the first model is added.
    m_scene->SetSquadKey(SquadKeyOf(*squadGroup));
    // The models of each loadout unit that has an entity extension, with the unit they show.
    std::vector<const PropertyBagGroup*> modelUnits;
    for (size_t i = 0; i < loadout->GetUnitCount(); ++i)
    {
        const PropertyBagGroup* unit = loadout->GetUnitEBP(i);
        const EntityExtInfo* info = QueryEntityExtInfoOrNull(unit);
        if (info == nullptr)
        {
            continue;
        }
        std::vector<dca::Key> attachments;
        GetUnitAttachments(*info, u"", -1, attachments);
        // A unit count of 0 or less still gives one model: counts 3 and 0 make four models in all.
        const int32_t count = std::max(loadout->GetUnitNum(i), 1);
        for (int32_t n = 0; n < count; ++n)
        {
            // A refused model is not recorded. The second loop uses positions in modelUnits as
            // model indices, so the list must hold just the models that the emptied scene took, in
            // the same order.
            if (m_scene->AddModel(squadGroup, info->artName, attachments, true) >= 0)
            {
                modelUnits.push_back(unit);
            }
        }
    }
    for (size_t index = 0; index < modelUnits.size(); ++index)
    {
        const auto model = static_cast<uint32_t>(index);
        m_scene->ClearModelWargear(model);
        std::vector<const PropertyBagGroup*> wargear;
        squad.GetEntityWargear(modelUnits[index], wargear);
        for (const PropertyBagGroup* piece : wargear)
        {
            if (const Wargear* bag = piece != nullptr ? Query<Wargear>(*piece) : nullptr)
            {
                m_scene->AttachWargear(model, bag, squad.GetLevel(), u"");
            }
        }
        m_scene->RandomiseVariations(model);
    }
    m_scene->SetRotation(m_rotation);
    return static_cast<int32_t>(modelUnits.size());
}

const char* PaperdollView::PlayEquipEffect(const Wargear& wargear)
{
    if (m_scene == nullptr || m_scene->GetModelCount() == 0)
    {
        return nullptr;
    }
    // Raised to 0 before the cast, because a negative quality would become a huge size_t and end
    // up as the highest effect. Quality -1 gives entry 0, and 7 gives entry 3.
    const size_t quality = std::clamp<size_t>(
        static_cast<size_t>(std::max<int32_t>(wargear.quality, 0)), 0, kEquipEffects.size() - 1);
    const char* effect = kEquipEffects[quality];
    // The effect still running from an earlier swap is stopped first, so quick swaps do not pile
    // up on the model.
    m_scene->StopUnitEffect(0, 0);
    m_scene->StartUnitEffect(0, 0, dca::GetKey(effect));
    if (FrontEndModelEntry* first = m_scene->GetModel(0); first != nullptr)
    {
        // A weapon the model's squad blueprint carries shows its equip animation.
        PlayWargearState(first->GetSquadGroup(), true, first->GetVisual(), wargear);
    }
    return effect;
}

void PaperdollView::SetRotation(float degrees)
{
    // NaN or infinity becomes 0, so a bad angle is never remembered and passed on to later scenes.
    m_rotation = std::isfinite(degrees) ? degrees : 0.0f;
    if (m_scene != nullptr)
    {
        m_scene->SetRotation(m_rotation);
    }
}

void PaperdollView::Update(float seconds)
{
    if (m_scene == nullptr)
    {
        return;
    }
    // The stage is stepped before the picture is drawn, so the picture shows this frame's pose.
    m_scene->Update(seconds);
    m_picture.Advance(seconds);
    m_picture.Draw(*m_scene);
}
