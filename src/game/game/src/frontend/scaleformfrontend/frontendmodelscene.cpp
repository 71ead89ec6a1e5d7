/*
 * Keeps the models on the front end's stage: it makes them through the model factory, then places,
 * dresses, colours and animates them and aims the view's camera. ShowSquad fills a plain stage
 * from a squad blueprint, with the models side by side. A scene script instead names a background
 * model whose markers place the camera and the units added with AddUnit. Update steps the timers
 * before the visuals and then aims the view, which RenderToImage and PickUnit share. The functions
 * at the end look up settings, keys and attachments for the stage.
 */
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/heroselectpanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/bastiondata.h"
#include "game/gamemod/simulation/propertybags/campaigndata.h"
#include "game/gamemod/simulation/propertybags/leaderextinfo.h"
#include "game/gamemod/simulation/propertybags/paperdollsettings.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squadwargearextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

// The stage declares its own copy of the backdrop colour, and the build stops if it drifts from
// the one in FrontEndVis.
static_assert(FrontEndModelScene::kBackdropColour == FrontEndVis::kBackdropColour);

// ---------------------------------------------------------------------------------------------
// The stage

FrontEndModelScene::FrontEndModelScene(int32_t width, int32_t height)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1))
{
}

// Goes through the two release methods instead of leaving it to the members, so that each visual
// is handed to QueueObjectUpdate before it is freed.
FrontEndModelScene::~FrontEndModelScene()
{
    ClearModels();
    ReleaseBackground();
}

bool FrontEndModelScene::Load(Dictionary::Key paperdollKey, const std::string& previewFile)
{
    const int32_t page = PaperdollPageOf(paperdollKey);
    // An unknown key returns before anything is stored, so the former page, key and preview file
    // stay in use.
    if (page < 0)
    {
        return false;
    }
    m_page = page;
    m_paperdollKey = paperdollKey;
    m_previewFile = previewFile;
    // Runs again with the squad already set, because its settings depend on the page just stored.
    SetSquadKey(m_squadKey);
    if (FrontEndVis* view = GetRenderView())
    {
        view->LightScreen(paperdollKey);
    }
    return true;
}

// A view given to this stage wins over the current one. Both may be missing, so callers have to
// test the result for null.
FrontEndVis* FrontEndModelScene::GetRenderView() const
{
    return m_renderView != nullptr ? m_renderView : FrontEndVis::Current();
}

// The key is stored even when no settings are found, so that a later Load can look it up for
// another page. The markers, the field of view and the duration then keep their former values.
void FrontEndModelScene::SetSquadKey(Dictionary::Key key)
{
    m_squadKey = key;
    SquadStageSettings settings;
    if (GetStageSettings(m_page, key, settings))
    {
        m_positionMarker = settings.positionMarker;
        m_cameraMarker = settings.cameraMarker;
        m_cameraFov = settings.cameraFov;
        m_selectStateDuration =
            std::clamp(settings.selectStateDuration, 0.0f, FrontEndAnimationRequest::kMaxDuration);
    }
    PlaceAll();
}

// Only notes the change; Update colours the models on show at its next step. Null stops further
// colouring and drops a change still waiting, without touching the models on show.
void FrontEndModelScene::SetChapter(const Chapter* chapter)
{
    m_colours = chapter != nullptr;
    m_coloursChanged = m_colours;
    m_chapter = chapter != nullptr ? *chapter : Chapter();
}

void FrontEndModelScene::ApplyColours(FrontEndModelEntry& entry) const
{
    if (const TeamColourManager* manager = TeamColourManager::Instance())
    {
        TeamColourScheme scheme;
        scheme.Fill(*manager, m_chapter);
        entry.GetVisual().SetTeamColour(scheme);
    }
}

void FrontEndModelScene::SetVariations(uint32_t index, std::vector<Variation> variations)
{
    // Indexes may come in any order: index 3 on an empty list makes four slots, of which the first
    // three hold no variations.
    if (index >= m_variations.size())
    {
        m_variations.resize(static_cast<size_t>(index) + 1);
    }
    m_variations[index] = std::move(variations);
}

// The turn shows only on the plain stage. In a script's scene the models are put back on their
// markers, which take no account of it.
void FrontEndModelScene::SetRotation(float degrees)
{
    m_rotation = degrees;
    PlaceAll();
}

void FrontEndModelScene::SetVisible(bool visible)
{
    m_visible = visible;
    for (const auto& model : m_models)
    {
        model->GetVisual().SetVisible(visible);
    }
}

// Returns the new model's index, or -1 when the factory makes none. The index is the position in
// m_models and holds until ClearModels.
int32_t FrontEndModelScene::AddModel(const PropertyBagGroup* squadGroup,
                                     const std::string& animator,
                                     const std::vector<dca::Key>& attachments, bool flag)
{
    std::unique_ptr<FrontEndModelVisual> visual =
        FrontEndModelFactory::Instance().CreateModel(animator, attachments);
    if (visual == nullptr)
    {
        dbTracef("FE -- no model for the animator \"%s\"", animator.c_str());
        return -1;
    }
    // A model added while the stage is hidden must start hidden too, since SetVisible reaches only
    // the models present at the time.
    visual->SetVisible(m_visible);
    auto entry = std::make_unique<FrontEndModelEntry>(std::move(visual), squadGroup);
    entry->flag = flag;
    m_models.push_back(std::move(entry));
    const auto index = static_cast<uint32_t>(m_models.size() - 1);
    // The model has to be in the list by now, because PlaceModel finds it by its index.
    PlaceModel(index);
    return static_cast<int32_t>(index);
}

namespace
{
// The turn by `radians` about the up axis, as the rows of a 3x3 part.
void SetUpAxisTurn(Math::Matrix43f& out, float radians)
{
    // At 90 degrees c is 0 and s is 1, so the X axis turns to (0, 0, -1) and the Z axis to (1, 0,
    // 0), while the up axis stays.
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    out.SetRow(0, {c, 0.0f, -s});
    out.SetRow(1, {0.0f, 1.0f, 0.0f});
    out.SetRow(2, {s, 0.0f, c});
}
}  // namespace

bool FrontEndModelScene::GetPlacement(uint32_t index, Math::Matrix43f& out) const
{
    const FrontEndModelEntry* entry = GetModel(index);
    if (entry == nullptr)
    {
        return false;
    }
    // In a scene script's scene each unit stands on its marker of the background.
    if (m_sceneLoaded)
    {
        // Counts as placed even when the marker is missing, since GetUnitLocation then answers the
        // identity.
        GetUnitLocation(index, out);
        return true;
    }
    // The models stand side by side on the marker, one unit apart, turned as the stage is.
    out = Math::Matrix43f();
    // The factor turns degrees into radians. A stage turned by 90 with a model turned by -45 gives
    // 45 degrees, about 0.785.
    SetUpAxisTurn(out, (m_rotation + entry->rotation) * 0.017453292f);
    out.SetRow(3, {static_cast<float>(index), 0.0f, 0.0f});
    return true;
}

void FrontEndModelScene::PlaceModel(uint32_t index)
{
    Math::Matrix43f transform;
    if (GetPlacement(index, transform))
    {
        GetModel(index)->GetVisual().SetTransform(transform);
    }
}

// The angle is in radians, unlike SetRotation's degrees, and is not added to an earlier one: the
// placement is worked out afresh, so two calls with 0.5 leave the model turned by 0.5. The next
// PlaceModel or PlaceAll drops the turn.
void FrontEndModelScene::RotateModel(uint32_t index, float angle)
{
    Math::Matrix43f base;
    if (!GetPlacement(index, base))
    {
        return;
    }
    Math::Matrix43f turn;
    SetUpAxisTurn(turn, angle);
    // Row vectors: each axis of the turned model is the turn's row taken through the base's
    // axes; the position stays the base's.
    Math::Matrix43f transform = base;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            transform.m[row][column] = turn.m[row][0] * base.m[0][column] +
                                       turn.m[row][1] * base.m[1][column] +
                                       turn.m[row][2] * base.m[2][column];
        }
    }
    GetModel(index)->GetVisual().SetTransform(transform);
}

void FrontEndModelScene::PlaceAll()
{
    for (uint32_t i = 0; i < m_models.size(); ++i)
    {
        PlaceModel(i);
    }
}

void FrontEndModelScene::ClearModels()
{
    for (auto& model : m_models)
    {
        // Has to come before the reset: the entry owns its visual, so the reference passed here
        // ends with the entry.
        FrontEndModelFactory::Instance().QueueObjectUpdate(model->GetVisual());
        model.reset();
    }
    m_models.clear();
}

FrontEndModelEntry* FrontEndModelScene::GetModel(uint32_t index) const
{
    return index < m_models.size() ? m_models[index].get() : nullptr;
}

// Clearing the queue also sets its clock back to 0, so a repeated call starts over with newly
// drawn times. An index without a variation list leaves the queue as it was.
void FrontEndModelScene::RandomiseVariations(uint32_t index)
{
    FrontEndModelEntry* entry = GetModel(index);
    if (entry == nullptr)
    {
        return;
    }
    if (index < m_variations.size())
    {
        ModelAnimationVariables& variables = entry->GetVariables();
        variables.Clear();
        for (const Variation& variation : m_variations[index])
        {
            // A 32-bit draw read as a fraction of 2^32; kept below 1, which a float rounding
            // of the largest draws would reach.
            const uint32_t hash = m_random.GetMax(0xFFFFFFFFu);
            const float f = std::min(static_cast<float>(static_cast<double>(hash) * 0x1p-32),
                                     std::nextafter(1.0f, 0.0f));
            // Blends linearly between the bounds. With lower 2 and upper 6 a draw of 0x40000000
            // gives f = 0.25 and a time of 0.75 * 2 + 0.25 * 6 = 3 seconds. A result of 0 or less
            // fires inside Add.
            const float time = (1.0f - f) * variation.lower + f * variation.upper;
            variables.Add(variation.variable, variation.value, time, variation.mode);
        }
    }
    if (m_colours)
    {
        ApplyColours(*entry);
    }
}

void FrontEndModelScene::SetAnimation(uint32_t index, dca::Key stateMachine, dca::Key state,
                                      const FrontEndAnimationRequest* request)
{
    FrontEndModelEntry* entry = GetModel(index);
    if (entry == nullptr)
    {
        return;
    }
    // The state is set whether or not the request is taken up below.
    entry->GetVisual().SetState(stateMachine, state);
    FrontEndAnimationRequest& own = entry->GetRequest();
    // A return already counting down is not replaced: a second select in that time changes the
    // state but keeps the first return with its remaining time.
    if (request != nullptr && request->stateMachine.IsValid() && request->nextState.IsValid() &&
        request->IsGiven() && !own.pending)
    {
        own.duration = std::min(request->duration, FrontEndAnimationRequest::kMaxDuration);
        own.stateMachine = request->stateMachine;
        own.nextState = request->nextState;
        own.pending = true;
    }
}

namespace
{
// The attachment keys a piece gives the squad: those of the chapter, else those of the level.
std::vector<dca::Key> WargearKeys(const Wargear& wargear, const PropertyBagGroup* squadGroup,
                                  int32_t level, const char16_t* chapterName)
{
    std::vector<dca::Key> keys;
    if (chapterName != nullptr && chapterName[0] != u'\0')
    {
        wargear.GetChapterRenderModels(chapterName, keys);
    }
    // Also reached when a chapter is named but the piece has no models for it. The level's keys
    // are a fallback and are never mixed with the chapter's.
    if (keys.empty())
    {
        wargear.GetRenderModels(squadGroup, level, keys);
    }
    return keys;
}

void AttachValidKeys(FrontEndModelVisual& visual, const std::vector<dca::Key>& keys)
{
    for (const dca::Key key : keys)
    {
        if (key.IsValid())
        {
            visual.Attach(key);
        }
    }
}
}  // namespace

// Attaches only. Nothing is noted as worn, so ClearModelWargear does not know of these keys and
// the caller has to detach them itself.
void ApplyWargearLook(FrontEndModelVisual& visual, const Wargear& wargear,
                      const PropertyBagGroup* group, std::u16string_view name)
{
    // The copy ends in a zero, which a string view does not promise and c_str() below needs.
    const std::u16string chapter(name);
    AttachValidKeys(visual, WargearKeys(wargear, group, -1, chapter.c_str()));
}

void PlayWargearState(const PropertyBagGroup* group, bool highlighted, FrontEndModelVisual& visual,
                      const Wargear& wargear)
{
    if (wargear.GetWeaponCount(group) == 0)
    {
        return;
    }
    const PropertyBagGroup* weapon = wargear.GetWeapon(group, 0);
    const WeaponBag* bag = weapon != nullptr ? Query<WeaponBag>(*weapon) : nullptr;
    if (bag == nullptr)
    {
        return;
    }
    // The weapon's equip keys as a state table: 3 the equipped look, 0 the unequipped one.
    FrontEndStateKeys keys;
    keys.variable = bag->onEquipStateMachine;
    keys.states[FrontEndAnimationStateMachine::kIdle] = bag->onEquipValue;
    keys.states[FrontEndAnimationStateMachine::kNone] = bag->onUnequipValue;
    if (!keys.variable.IsValid())
    {
        return;
    }
    // A passing machine, used only for SetState's table look-up and never stepped, so the time
    // given to it has no effect. If the weapon has no valid value for the chosen look, the visual
    // stays as it is.
    FrontEndAnimationStateMachine machine(visual);
    machine.SetState(
        &keys,
        highlighted ? FrontEndAnimationStateMachine::kIdle : FrontEndAnimationStateMachine::kNone,
        FrontEndAnimationStateMachine::kForever);
}

void FrontEndModelScene::AttachWargear(uint32_t index, const Wargear* wargear, int32_t level,
                                       const char16_t* chapterName)
{
    FrontEndModelEntry* entry = GetModel(index);
    if (entry == nullptr || wargear == nullptr)
    {
        return;
    }
    FrontEndModelVisual& visual = entry->GetVisual();
    const std::vector<dca::Key> keys =
        WargearKeys(*wargear, entry->GetSquadGroup(), level, chapterName);
    AttachValidKeys(visual, keys);
    // Puts the model back at its stage placement, so a turn given by RotateModel is lost when a
    // piece is attached.
    PlaceModel(index);
    visual.Refresh();
    FrontEndModelEntry::WornWargear worn;
    worn.wargear = wargear;
    worn.attached = keys;
    // A second loop, so that the first action starts only after all the piece's keys are attached.
    for (const dca::Key key : keys)
    {
        if (!key.IsValid())
        {
            continue;
        }
        const int32_t id = visual.StartAction(key);
        // An id of 0 means that nothing was started. Other ids are kept with their key, because
        // StopAction needs both when the wargear is cleared.
        if (id != 0)
        {
            worn.actions.push_back({id, key});
        }
    }
    entry->GetWargear().push_back(std::move(worn));
    // Comes after the piece has joined the list, because the template is worked out from all the
    // worn pieces together.
    UpdateAnimationTemplate(*entry);
}

void FrontEndModelScene::ClearModelWargear(uint32_t index)
{
    FrontEndModelEntry* entry = GetModel(index);
    if (entry == nullptr)
    {
        return;
    }
    FrontEndModelVisual& visual = entry->GetVisual();
    for (const FrontEndModelEntry::WornWargear& worn : entry->GetWargear())
    {
        if (worn.wargear != nullptr)
        {
            DetachWargearKeys(entry->GetSquadGroup(), visual, *worn.wargear);
        }
        // The piece's own keys leave out the chapter's and the level's models it was attached
        // with; those go too, or they would stay on the model for good.
        std::vector<dca::Key> plain;
        if (worn.wargear != nullptr)
        {
            worn.wargear->GetRenderModels(entry->GetSquadGroup(), -1, plain);
        }
        for (const dca::Key key : worn.attached)
        {
            // Keys in plain were detached just above by DetachWargearKeys, which asks for the same
            // level -1 list. With A and B attached and B and C in plain, B and C went there and
            // only A is left for this loop.
            if (key.IsValid() && std::find(plain.begin(), plain.end(), key) == plain.end())
            {
                visual.Detach(key);
            }
        }
        for (const FrontEndModelEntry::StartedAction& action : worn.actions)
        {
            visual.StopAction(action.id, action.attachment);
        }
    }
    // Emptied before the template update, which then works from no pieces at all.
    entry->GetWargear().clear();
    entry->GetBounds().Reset();
    UpdateAnimationTemplate(*entry);
}

void FrontEndModelScene::DetachWargearKeys(const PropertyBagGroup* squadGroup,
                                           FrontEndModelVisual& visual, const Wargear& wargear)
{
    std::vector<dca::Key> keys;
    wargear.GetRenderModels(squadGroup, -1, keys);
    for (const dca::Key key : keys)
    {
        if (key.IsValid())
        {
            visual.Detach(key);
        }
    }
}

void FrontEndModelScene::UpdateAnimationTemplate(FrontEndModelEntry& entry)
{
    std::vector<const Wargear*> worn;
    for (const FrontEndModelEntry::WornWargear& piece : entry.GetWargear())
    {
        worn.push_back(piece.wargear);
    }
    const dca::Key combined =
        dca::GetKey(ComputeWargearAnimationTemplate(worn, entry.GetSquadGroup()));
    // An invalid key sets nothing, so the visual keeps the template it was last given.
    if (combined.IsValid())
    {
        entry.GetVisual().SetState(dca::GetKey(kAnimationTemplate), combined);
    }
}

namespace
{
// The squad blueprint's key for the stage settings: the last part of its file name.

// Whether the piece's first default weapon is a weapon blueprint.
bool CarriesWeapon(const Wargear& wargear)
{
    return !wargear.weapons.empty() && wargear.weapons[0] != nullptr &&
           Query<WeaponBag>(*wargear.weapons[0]) != nullptr;
}
}  // namespace

// Returns the number of units in the loadout, not of the models made: a squad of four with one
// leader shows one model at most and still returns 4. A missing squad or loadout gives 0.
int32_t FrontEndModelScene::ShowSquad(const PropertyBagGroup* squadGroup, int32_t onlineLevel,
                                      std::u16string_view chapterName)
{
    // Done before the null test, so that passing no squad empties the stage.
    ClearModels();
    if (squadGroup == nullptr)
    {
        return 0;
    }
    SetSquadKey(SquadKeyOf(*squadGroup));
    const SquadLoadoutExtInfo* loadout = Query<SquadLoadoutExtInfo>(*squadGroup);
    if (loadout == nullptr)
    {
        return 0;
    }
    const std::u16string chapter(chapterName);
    const size_t units = loadout->GetUnitCount();
    for (size_t i = 0; i < units; ++i)
    {
        const EntityExtInfo* info = GetShownLoadoutUnit(*loadout, i);
        if (info == nullptr)
        {
            continue;
        }
        // Cannot be null here: GetShownLoadoutUnit gives an info only for a unit that exists,
        // which the query on *unit below relies on.
        const PropertyBagGroup* unit = loadout->GetUnitEBP(i);
        std::vector<dca::Key> attachments;
        GetUnitAttachments(*info, chapter, onlineLevel, attachments);
        AddModel(squadGroup, info->artName, attachments, true);
        // The squad's wargear goes onto the first model, whichever unit it shows.
        ClearModelWargear(0);
        // The squad's pieces are attached again on each pass, after the clearing above, so a
        // second shown unit does not make the first model wear them twice.
        bool weapon = false;
        if (const SquadWargearExtInfo* squadWargear = Query<SquadWargearExtInfo>(*squadGroup))
        {
            for (const PropertyBagGroup* piece : squadWargear->defaultWargear)
            {
                const Wargear* wargear = piece != nullptr ? Query<Wargear>(*piece) : nullptr;
                if (wargear != nullptr)
                {
                    AttachWargear(0, wargear, onlineLevel, chapter.c_str());
                    weapon = weapon || CarriesWeapon(*wargear);
                }
            }
        }
        // The unit's own default pieces count only when no squad piece carried a weapon. They come
        // on top of the squad's pieces, which stay on.
        const WargearExtInfo* own = !weapon ? Query<WargearExtInfo>(*unit) : nullptr;
        if (own != nullptr)
        {
            for (const PropertyBagGroup* piece : own->defaultWargear)
            {
                if (const Wargear* wargear = piece != nullptr ? Query<Wargear>(*piece) : nullptr)
                {
                    AttachWargear(0, wargear, onlineLevel, chapter.c_str());
                }
            }
        }
        // Has to follow the dressing: a variation due at once fires inside this call, and whether
        // its mode lets it through depends on the weapon worn by then.
        RandomiseVariations(0);
    }
    return static_cast<int32_t>(units);
}

void FrontEndModelScene::Update(float seconds)
{
    // A chapter set since the last step: the models on show wear it from now on.
    if (m_coloursChanged)
    {
        m_coloursChanged = false;
        for (const auto& model : m_models)
        {
            ApplyColours(*model);
        }
    }
    for (const auto& model : m_models)
    {
        // The timers run before the visual's own update, so a state that falls due in this step is
        // already set when the visual advances.
        model->GetVariables().Advance(seconds);
        model->GetStateMachine().Update(seconds);
        FrontEndAnimationRequest& request = model->GetRequest();
        if (request.pending)
        {
            // With 0.5 seconds left and steps of 0.2 the time goes 0.3, 0.1, -0.1, so the return
            // comes on the third step.
            request.duration -= seconds;
            if (request.duration <= 0.0f)
            {
                model->GetVisual().SetState(request.stateMachine, request.nextState);
                // Clears the pending mark as well; until then SetAnimation takes no new timed
                // return for this model.
                request.Reset();
            }
        }
        model->GetVisual().Update(seconds);
    }
    // Last, because the camera may aim at the centre of the first model's bounds, which the
    // updates above can move.
    AimRenderView();
}

// Const for the stage, but it writes the eye, target and field of view of the shared view. Without
// a usable camera marker it frames the first model, or a fixed point on an empty stage.
void FrontEndModelScene::AimRenderView() const
{
    FrontEndVis* view = GetRenderView();
    FrontEndScene* pip = view != nullptr ? view->GetScene(FrontEndVis::kPIPSlot) : nullptr;
    if (pip == nullptr)
    {
        return;
    }
    // A scene script's background: the camera looks from its marker along the marker's Z
    // axis.
    Math::Matrix43f marker;
    if (m_background != nullptr &&
        m_background->GetMarkerTransform(m_sceneData.cameraMarker.c_str(), marker))
    {
        pip->eye = marker.Row(3);
        // The fourth row of the marker is its position and the third its Z axis, so the target
        // lies one axis length in front of the eye.
        pip->target = marker.Row(3) + marker.Row(2);
        view->SetFOV(FrontEndVis::kPIPSlot, m_cameraFov);
        return;
    }
    Math::Vector3f target{0.0f, 0.9f, 0.0f};  // a figure's middle on the marker
    if (!m_models.empty())
    {
        m_models[0]->GetVisual().GetBoundsCentre(target);
    }
    // The field of view spans the picture's width; its height is `aspect` (height / width)
    // of it.
    const float fov = std::clamp(m_cameraFov, 1.0f, 170.0f) * 0.017453292f;
    // A field of view of 60 degrees with an aspect of 0.5625 gives 0.577 * 0.5625, about 0.325.
    // The framed height then just fits at a distance of about 1.54 times that height.
    const float halfHeight = std::tan(fov * 0.5f) * std::max(pip->aspect, 0.01f);
    const float distance = std::clamp(kFramedHeight * 0.5f / halfHeight, 1.0f, 100.0f);
    // The eye rises with the distance to keep the same slight downward look: at distance 4 it
    // stands 4 along Z and 0.4 above the target.
    pip->eye = target + Math::Vector3f{0.0f, 0.1f * distance, distance};
    pip->target = target;
    view->SetFOV(FrontEndVis::kPIPSlot, m_cameraFov);
}

bool FrontEndModelScene::GetModelCentre(uint32_t index, int32_t& x, int32_t& y) const
{
    const FrontEndModelEntry* entry = GetModel(index);
    const FrontEndVis* view = GetRenderView();
    const FrontEndScene* pip = view != nullptr ? view->GetScene(FrontEndVis::kPIPSlot) : nullptr;
    Math::Vector3f centre;
    if (entry == nullptr || pip == nullptr || !entry->GetVisual().GetBoundsCentre(centre))
    {
        return false;
    }
    AimRenderView();
    // Clip space to pixels, the first row at the top.
    float scale = 0.0f;
    const Math::Vector4f clip = pip->camera.ProjectToClip(centre, scale);
    // Maps -1..1 to 0..1 and turns Y over. On a picture of 800 by 600 the scaled point (0.5, 0.5)
    // gives u = 0.75 and v = 0.25, which is pixel 600, 150. A point beyond the picture's edge
    // still returns true, with coordinates outside it.
    const float u = (clip.x * scale + 1.0f) * 0.5f;
    const float v = (1.0f - clip.y * scale) * 0.5f;
    x = static_cast<int32_t>(std::floor(u * static_cast<float>(m_width)));
    y = static_cast<int32_t>(std::floor(v * static_cast<float>(m_height)));
    return true;
}

bool FrontEndModelScene::RenderToImage(std::vector<uint32_t>& pixels) const
{
    // Emptied before the first test, so that a failure hands back no pixels from an earlier
    // picture.
    pixels.clear();
    FrontEndVis* view = GetRenderView();
    pm::Device* device = pm::Device::Instance();
    if (view == nullptr || device == nullptr)
    {
        return false;
    }
    // The views are set up again only when there are none or their size differs, and the screen's
    // lighting is then applied anew.
    if (!view->HasRenderViews() || view->GetViewWidth() != m_width ||
        view->GetViewHeight() != m_height)
    {
        view->Setup(m_width, m_height);
        view->LightScreen(m_paperdollKey);
    }
    AimRenderView();
    // Inside the device's frame when one is open, else in a frame of its own.
    const bool ownFrame = device->BeginScene();
    view->Render3D();
    if (ownFrame)
    {
        device->EndScene();
    }
    int32_t width = 0;
    int32_t height = 0;
    // A picture of another size is dropped as well, so a true result means the pixels match the
    // stage's own width and height.
    if (!view->ReadRenderTexture(pixels, width, height) || width != m_width || height != m_height)
    {
        pixels.clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The squad scene

namespace
{
// A text global or field of the table on top of the stack, cut to the longest name a scene
// script may give; "" for a value of another kind.
std::string ReadSceneText(lua_State* L, int index, const char* name)
{
    std::string out;
    if (index == LUA_GLOBALSINDEX)
    {
        lua_getglobal(L, name);
    }
    else
    {
        lua_getfield(L, index, name);
    }
    // The exact type is tested because lua_tolstring would also turn a number into text.
    if (lua_type(L, -1) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // Copied before the pop, since the characters belong to Lua and may go once the value has
        // left the stack. The cut counts bytes, not characters.
        out.assign(text, std::min(length, FrontEndModelScene::SceneData::kMaxNameBytes));
    }
    lua_pop(L, 1);
    return out;
}

// A number global; the fallback for another kind or a value that is not finite.
float ReadSceneSeconds(lua_State* L, const char* name, float fallback)
{
    lua_getglobal(L, name);
    float value = fallback;
    if (lua_type(L, -1) == LUA_TNUMBER)
    {
        const double number = lua_tonumber(L, -1);
        // An infinite or undefined number gives the fallback. A finite one is held between 0 and
        // the largest float before the cast, so -3 becomes 0 and 1e300 does not overflow.
        if (std::isfinite(number))
        {
            value = static_cast<float>(std::clamp(
                number, 0.0, static_cast<double>(FrontEndAnimationStateMachine::kForever)));
        }
    }
    lua_pop(L, 1);
    return value;
}

// Keeps an empty name away from the key look-up, so that a name left out of the script reads as
// invalid and sets nothing.
dca::Key SceneKey(const std::string& text)
{
    return text.empty() ? dca::Key::INVALID : dca::GetKey(text);
}
}  // namespace

bool FrontEndModelScene::LoadSceneScript(const std::string& file)
{
    // The name below the data folder, "/" separated, without ".lua".
    std::string name = file;
    // The separators are unified before the name is tested and the path built: "scenes\squad.LUA"
    // becomes "scenes/squad" and is read from "data:scenes/squad.lua".
    std::replace(name.begin(), name.end(), '\\', '/');
    // More than four characters are asked for, so a name that is only ".lua" is not cut down to
    // nothing.
    if (name.size() > 4 &&
        base::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".lua"))
    {
        name.resize(name.size() - 4);
    }
    if (!IsDataRelativeName(name))
    {
        dbTracef("FE -- The scene script '%s' is not below the data folder", file.c_str());
        return false;
    }
    const std::string path = "data:" + name + ".lua";
    Velloc state("");
    if (!VellocSave::LoadLua(state, path.c_str(), VellocSave::Mode::Data))
    {
        dbTracef("FE -- The scene script '%s' could not be read", path.c_str());
        return false;
    }
    // Stored only once the file has been read, so a failed load leaves the former scene and its
    // name in place.
    m_sceneScript = file;
    // The Lua state ends with this function, so ReadSceneScript copies each value it keeps.
    ReadSceneScript(state.GetState());
    return true;
}

bool FrontEndModelScene::LoadSceneScriptText(std::string_view text, const char* chunkName)
{
    Velloc state("");
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        return false;
    }
    m_sceneScript = chunkName != nullptr ? chunkName : "";
    ReadSceneScript(state.GetState());
    return true;
}

void FrontEndModelScene::ReadSceneScript(lua_State* L)
{
    // The models go first: their state machines point at m_sceneData.states, whose keys are
    // replaced below.
    ClearModels();
    ReleaseBackground();
    SceneData data;
    data.background = ReadSceneText(L, LUA_GLOBALSINDEX, "background");
    data.unitMarker = ReadSceneText(L, LUA_GLOBALSINDEX, "unitMarker");
    data.cameraMarker = ReadSceneText(L, LUA_GLOBALSINDEX, "cameraMarker");
    data.teamColour = ReadSceneText(L, LUA_GLOBALSINDEX, "teamColour");
    lua_getglobal(L, "teamColours");
    if (lua_istable(L, -1))
    {
        // Name = chapter key name pairs, in the table's own order.
        lua_pushnil(L);
        while (lua_next(L, -2) != 0)
        {
            // The key's type must be known before lua_tostring touches it: converting a number key
            // in place would confuse the next lua_next. Pairs beyond the limit are passed over,
            // but the walk goes on to its end.
            if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING &&
                data.teamColours.size() < SceneData::kMaxTeamColours)
            {
                TeamColourEntry entry;
                entry.name = lua_tostring(L, -2);
                entry.chapter = lua_tostring(L, -1);
                // An overlong name drops the whole pair, where ReadSceneText would cut it: a
                // shortened name could match another entry.
                if (entry.name.size() <= SceneData::kMaxNameBytes &&
                    entry.chapter.size() <= SceneData::kMaxNameBytes)
                {
                    data.teamColours.push_back(std::move(entry));
                }
            }
            // Takes off the value only; lua_next needs the key left on the stack to find the next
            // pair.
            lua_pop(L, 1);
        }
        // lua_next gives no order: the names sorted, so that look-ups do not depend on it.
        std::sort(data.teamColours.begin(), data.teamColours.end(),
                  [](const TeamColourEntry& a, const TeamColourEntry& b)
                  { return a.name < b.name; });
    }
    lua_pop(L, 1);
    lua_getglobal(L, "states");
    if (lua_istable(L, -1))
    {
        data.states.variable = SceneKey(ReadSceneText(L, -1, "variable"));
        // The list position is the state number, so the third entry is the value for idle (3).
        // State 0 cannot be given by a script.
        for (int32_t state = 1; state < FrontEndStateKeys::kStateCount; ++state)
        {
            lua_rawgeti(L, -1, state);
            if (lua_type(L, -1) == LUA_TSTRING)
            {
                data.states.states[static_cast<size_t>(state)] =
                    SceneKey(std::string(lua_tostring(L, -1)).substr(0, SceneData::kMaxNameBytes));
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    // Each field's own default serves as the fallback, so a script may leave out the times it does
    // not change.
    data.introTime = ReadSceneSeconds(L, "introTime", data.introTime);
    data.firstDuration = ReadSceneSeconds(L, "firstDuration", data.firstDuration);
    data.secondDuration = ReadSceneSeconds(L, "secondDuration", data.secondDuration);
    data.thirdDuration = ReadSceneSeconds(L, "thirdDuration", data.thirdDuration);
    // The script is read into a local first and moved in whole, which also drops what the last
    // script set and this one leaves out.
    m_sceneData = std::move(data);
    // Set even if the background cannot be made below. From here on GetPlacement uses markers, and
    // without a background the units stand at the identity.
    m_sceneLoaded = true;
    if (!m_sceneData.background.empty())
    {
        m_background = FrontEndModelFactory::Instance().CreateModel(m_sceneData.background, {});
        if (m_background == nullptr)
        {
            dbTracef("FE -- The scene script's background \"%s\" could not be made",
                     m_sceneData.background.c_str());
        }
        else
        {
            // The background follows the stage's visibility at the time it is made; SetVisible
            // itself goes through the models only.
            m_background->SetVisible(m_visible);
        }
    }
}

void FrontEndModelScene::ReleaseBackground()
{
    if (m_background != nullptr)
    {
        FrontEndModelFactory::Instance().QueueObjectUpdate(*m_background);
        m_background.reset();
    }
}

// Failure has two results: -1 for a missing group or model name, and the current number of models
// when the model cannot be made. With three units on the stage the second gives 3, an index at
// which GetModel finds nothing.
int32_t FrontEndModelScene::AddUnit(const PropertyBagGroup* group, const std::string& model,
                                    const std::vector<dca::Key>& keys, bool numbered)
{
    if (group == nullptr || model.empty())
    {
        return -1;
    }
    const int32_t index = AddModel(group, model, keys, numbered);
    if (index < 0)
    {
        return static_cast<int32_t>(m_models.size());
    }
    StartAnimationTemplate(*m_models[static_cast<size_t>(index)]);
    return index;
}

void FrontEndModelScene::StartAnimationTemplate(FrontEndModelEntry& entry)
{
    UpdateAnimationTemplate(entry);
    FrontEndAnimationStateMachine& machine = entry.GetStateMachine();
    // The machine keeps this pointer. It stays good because the stage owns both the table and the
    // models, but the keys behind it change with the next script.
    machine.SetKeyTable(&m_sceneData.states);
    machine.SetDurations(m_sceneData.firstDuration, m_sceneData.secondDuration,
                         m_sceneData.thirdDuration);
    // Without a variable or an intro time the machine stays in state 0, which never runs out, and
    // the durations set above go unused.
    if (m_sceneData.states.variable.IsValid() && m_sceneData.introTime > 0.0f)
    {
        machine.SetState(&m_sceneData.states, FrontEndAnimationStateMachine::kIntro,
                         m_sceneData.introTime);
    }
}

std::string FrontEndModelScene::GetUnitMarkerName(uint32_t index) const
{
    const FrontEndModelEntry* entry = GetModel(index);
    if (entry == nullptr)
    {
        return {};
    }
    if (!entry->flag)
    {
        return m_sceneData.unitMarker;
    }
    char digits[16];
    // Index 0 with the base "unit" gives "unit_01" and index 11 gives "unit_12". Two digits are
    // the least, so index 99 gives "unit_100".
    std::snprintf(digits, sizeof(digits), "_%02u", index + 1);
    return m_sceneData.unitMarker + digits;
}

void FrontEndModelScene::GetUnitLocation(uint32_t index, Math::Matrix43f& out) const
{
    // Filled in before the tests, so that the early returns leave a usable transform.
    out = Math::Matrix43f::Identity();
    if (GetModel(index) == nullptr)
    {
        return;
    }
    if (m_background == nullptr)
    {
        dbContent::LogMessage(kContentMessageType, kContentMessageCategory, m_sceneScript.c_str(),
                              "Could not get unit location.  Background model wasn't loaded.");
        return;
    }
    const std::string marker = GetUnitMarkerName(index);
    if (!m_background->GetMarkerTransform(marker.c_str(), out))
    {
        // Set again, so that the result does not depend on what the failed look-up left in it.
        out = Math::Matrix43f::Identity();
        dbContent::LogMessage(
            kContentMessageType, kContentMessageCategory, m_sceneScript.c_str(),
            "Could not get unit location.  Marker '%s' doesn't exist on the background model.",
            marker.c_str());
    }
}

void FrontEndModelScene::GetCameraMarkerTransform(Math::Matrix43f& out) const
{
    if (m_background == nullptr ||
        !m_background->GetMarkerTransform(m_sceneData.cameraMarker.c_str(), out))
    {
        out = Math::Matrix43f::Identity();
    }
}

const PropertyBagGroup* FrontEndModelScene::PickUnit(int32_t x, int32_t y, int32_t* outIndex) const
{
    const FrontEndVis* view = GetRenderView();
    const FrontEndScene* pip = view != nullptr ? view->GetScene(FrontEndVis::kPIPSlot) : nullptr;
    if (pip == nullptr)
    {
        return nullptr;
    }
    // The pixel's centre on the camera's viewport, then the ray through it.
    const Math::Camera& camera = pip->camera;
    const Math::Rect2f& rect = camera.GetViewportRect();
    // Half a pixel is added to aim at the middle of the pixel: on a width of 800, x = 0 lies 0.5 /
    // 800 of the way across the viewport.
    const Math::Vector2f screen{rect.x0 + (static_cast<float>(x) + 0.5f) /
                                              static_cast<float>(m_width) * (rect.x1 - rect.x0),
                                rect.y0 + (static_cast<float>(y) + 0.5f) /
                                              static_cast<float>(m_height) * (rect.y1 - rect.y0)};
    Math::Rayf ray;
    if (!Math::Camera::ScreenToWorldRay(rect, screen, camera, camera.GetBaseAspect(), ray))
    {
        return nullptr;
    }
    std::vector<const FrontEndModelVisual*> hits;
    hits.reserve(kPickReserve);
    FrontEndModelFactory::Instance().QueryRay(ray, hits);
    Math::Matrix43f viewer;
    GetCameraMarkerTransform(viewer);
    // Nearness is measured from the camera marker, not from the view's eye. Without a background
    // or that marker the transform is the identity and the distances count from the origin.
    const Math::Vector3f eye = viewer.Row(3);
    const FrontEndModelEntry* best = nullptr;
    int32_t bestIndex = -1;
    float bestDistance = 0.0f;
    for (const FrontEndModelVisual* hit : hits)
    {
        for (size_t i = 0; i < m_models.size(); ++i)
        {
            const FrontEndModelEntry& unit = *m_models[i];
            // The ray query may also return visuals that are not units of this stage, such as the
            // background; they match no model and drop out.
            if (&unit.GetVisual() != hit)
            {
                continue;
            }
            const Math::Vector3f d = unit.GetVisual().GetTransform().Row(3) - eye;
            // The square root is left out because only the order of the distances matters. Of two
            // units equally far away the one found first stays.
            const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
            if (best == nullptr || distance < bestDistance)
            {
                best = &unit;
                bestIndex = static_cast<int32_t>(i);
                bestDistance = distance;
            }
        }
    }
    // On a miss outIndex is not written, so the caller's value stays as it was.
    if (best == nullptr)
    {
        return nullptr;
    }
    if (outIndex != nullptr)
    {
        *outIndex = bestIndex;
    }
    return best->GetSquadGroup();
}

void FrontEndModelScene::StartUnitEffect(uint32_t column, uint32_t index, dca::Key effect)
{
    FrontEndModelEntry* entry = GetModel(index);
    if (entry == nullptr || column >= FrontEndModelEntry::kEffectColumns)
    {
        return;
    }
    FrontEndModelEntry::EffectSlot& slot = entry->GetEffects()[column];
    // A running effect is not replaced: the caller has to stop it before the slot takes another,
    // even for the same effect.
    if (slot.id != 0)
    {
        return;
    }
    // An id of 0 from a failed start leaves the slot free, so the next call can try again.
    slot.id = entry->GetVisual().StartAction(effect);
    slot.effect = slot.id != 0 ? effect : dca::Key::INVALID;
}

void FrontEndModelScene::StopUnitEffect(uint32_t column, uint32_t index)
{
    FrontEndModelEntry* entry = GetModel(index);
    if (entry == nullptr || column >= FrontEndModelEntry::kEffectColumns)
    {
        return;
    }
    FrontEndModelEntry::EffectSlot& slot = entry->GetEffects()[column];
    if (slot.id == 0)
    {
        return;
    }
    entry->GetVisual().StopAction(slot.id, slot.effect);
    // Frees the slot, without which StartUnitEffect would refuse this column from now on.
    slot = FrontEndModelEntry::EffectSlot{};
}

// Colours one unit by a name from the script's teamColours table, or by the script's own
// teamColour when the reference is empty. The match is exact, case included, and an unknown name
// leaves the unit's colours alone.
void FrontEndModelScene::ApplyTeamColours(uint32_t index, std::string_view reference)
{
    FrontEndModelEntry* entry = GetModel(index);
    const TeamColourManager* manager = TeamColourManager::Instance();
    if (entry == nullptr || manager == nullptr)
    {
        return;
    }
    const std::string_view name = reference.empty() ? m_sceneData.teamColour : reference;
    const auto found = std::find_if(m_sceneData.teamColours.begin(), m_sceneData.teamColours.end(),
                                    [name](const TeamColourEntry& e) { return e.name == name; });
    if (found == m_sceneData.teamColours.end())
    {
        return;
    }
    TeamColourScheme scheme;
    scheme.Fill(*manager, manager->FindChapter(found->chapter));
    entry->GetVisual().SetTeamColour(scheme);
}

// ---------------------------------------------------------------------------------------------
// Settings

int32_t PaperdollPageOf(Dictionary::Key paperdollKey)
{
    const char* name = Dictionary::Instance().GetString(paperdollKey);
    static constexpr std::pair<const char*, int32_t> kPages[] = {
        {"main_menu", PaperdollSettings::kMainMenu},
        {"army_painter", PaperdollSettings::kArmyPainter},
        {"hero_selection", PaperdollSettings::kHeroSelection},
        {"campaign_inventory", PaperdollSettings::kCampaignInventory},
        {"race_selection", PaperdollSettings::kRaceSelection},
    };
    for (const auto& [page, index] : kPages)
    {
        // The whole name is compared with its case, so "main_menu" finds its page and "Main_Menu"
        // gives -1.
        if (std::string_view(name) == page)
        {
            return index;
        }
    }
    return -1;
}

bool GetStageSettings(int32_t stagePage, Dictionary::Key squadKey, SquadStageSettings& out)
{
    // The page indexes the stages array further down, so the -1 of an unknown page has to stop
    // here.
    if (stagePage < 0 || stagePage >= static_cast<int32_t>(PaperdollSettings::kStageCount))
    {
        return false;
    }
    const PaperdollSettings* paperdolls = nullptr;
    const BastionManager* bastion = BastionManager::Instance();
    // The two sources do not stand in for each other: an active bastion without its tuning bag
    // gives false, even if campaign settings exist.
    if (bastion != nullptr && bastion->IsActive())
    {
        const ModTuning::BastionData* tuning = GetBastionTuningBag();
        paperdolls = tuning != nullptr ? &tuning->paperdolls : nullptr;
    }
    else
    {
        const ModTuning::CampaignData* tuning = GetCampaignTuningBag();
        paperdolls = tuning != nullptr ? &tuning->paperdolls : nullptr;
    }
    if (paperdolls == nullptr)
    {
        return false;
    }
    const auto stage = static_cast<PaperdollSettings::Stage>(stagePage);
    // A squad's own entry is taken whole; its fields are not filled up from the stage's defaults.
    if (const SquadStageSettings* own = paperdolls->GetSquadStageSettings(stage, squadKey))
    {
        out = *own;
        return true;
    }
    const PaperdollScene& scene = paperdolls->stages[stage].scene;
    out.positionMarker = scene.defaultPositionMarker;
    out.cameraMarker = scene.defaultCameraMarker;
    out.cameraFov = scene.defaultCameraFov;
    // The stage's defaults name no chapter, and the caller's struct may still hold one from an
    // earlier look-up.
    out.chapterKeyName.clear();
    out.selectStateDuration = scene.selectStateDuration;
    return true;
}

const EntityExtInfo* QueryEntityExtInfoOrNull(const PropertyBagGroup* group)
{
    return group != nullptr ? Query<EntityExtInfo>(*group) : nullptr;
}

Dictionary::Key SquadKeyOf(const PropertyBagGroup& squadGroup)
{
    const std::string_view name = squadGroup.GetFilename();
    // Either kind of slash counts: "squads\guard/scout" gives the key of "scout", and a name
    // without a slash is used whole.
    const size_t slash = name.find_last_of("\\/");
    return Dictionary::Instance().GetKey(slash == std::string_view::npos ? name
                                                                         : name.substr(slash + 1));
}

const EntityExtInfo* GetShownLoadoutUnit(const SquadLoadoutExtInfo& loadout, size_t index)
{
    const PropertyBagGroup* unit = loadout.GetUnitEBP(index);
    const EntityExtInfo* info = QueryEntityExtInfoOrNull(unit);
    // A lone unit is shown whatever it is; in a larger loadout only units with leader info are.
    // The info is tested first, because a null unit gives a null info and must not reach the query
    // on *unit.
    if (info == nullptr || (loadout.GetUnitCount() != 1 && Query<LeaderExtInfo>(*unit) == nullptr))
    {
        return nullptr;
    }
    return info;
}

void GetUnitAttachments(const EntityExtInfo& info, std::u16string_view chapterName,
                        int32_t onlineLevel, std::vector<dca::Key>& out)
{
    // Emptied first, because the test below takes anything in the list as a sign that the chapter
    // has its own attachments.
    out.clear();
    info.GetChapterAnimatorAttachments(std::u16string(chapterName), out);
    if (!out.empty())
    {
        return;
    }
    info.GetAnimatorAttachments(out);
    // A level of -1 means none. Otherwise the level's attachments are added to the plain ones,
    // while a chapter's own list above replaces both.
    if (onlineLevel != -1)
    {
        std::vector<dca::Key> level;
        info.GetOnlineLevelAnimatorAttachments(onlineLevel, level);
        out.insert(out.end(), level.begin(), level.end());
    }
}

void ShowDefaultSceneUnit(FrontEndModelScene& preview)
{
    SetPreviewUnit(preview, HeroSelectPanel::kNone, 0, -1, u"");
}
