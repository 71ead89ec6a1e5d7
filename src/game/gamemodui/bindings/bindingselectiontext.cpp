/*
 * Fills a few text lines from the current selection on each Update. A selected entity takes
 * precedence over squads: ShowEntity or ShowSquad writes name, type and level and returns the
 * owner, which ShowOwner then turns into a name and a colour. The level flash needs memory between
 * updates, kept in m_lastSquadId, m_lastLevel and m_flashCount; ShowSquad compares with the first
 * two before it overwrites them. IsActive and ShowSquad share the test for mixed squads, so both
 * judge a sub-selection the same way.
 */
#include "game/gamemodui/bindings/bindingselectiontext.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/levelingext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
bool SameBlueprint(const Squad* a, const Squad* b)
{
    const PropertyBagGroup* first = a->GetBlueprint();
    const PropertyBagGroup* second = b->GetBlueprint();
    // Blueprints are matched by file name. A squad without a blueprint matches nothing, not even
    // itself, so a group that starts with one counts as mixed.
    return first != nullptr && second != nullptr && first->GetFilename() == second->GetFilename();
}

// More than one squad, not all of the first one's blueprint.
bool IsMixedSquadSet(const SquadGroupTemp& squads)
{
    // The size test also guards squads[0], which must not be read from an empty group.
    return squads.size() > 1 &&
           !std::all_of(squads.begin(), squads.end(),
                        [&](const Squad* squad) { return SameBlueprint(squads[0], squad); });
}

void SetText(SFText* text, const LocString& value)
{
    if (text != nullptr)
    {
        text->SetText(value.c_str());
    }
}

// The colour of the owner's relation to the viewer: own for the same player, then enemy, ally
// (own without a viewer) or neutral.
uint32_t RelationColour(const Player* owner, const Player* viewer)
{
    if (owner != nullptr && viewer != nullptr && owner->GetID() == viewer->GetID())
    {
        return GetUIColourByCode(HUDQueries::Colour_Local);
    }
    // Reached for different players and also when either side is null; the second argument below
    // tells the colour lookup whether there is a viewer at all.
    const int32_t relationship = HUDQueries::GetPlayerRelationship(owner, viewer);
    return GetUIColourByCode(HUDQueries::ColourCodeOfRelationship(relationship, viewer != nullptr));
}

// A garrison whose first occupant the viewer cannot see.
bool HidesOccupants(const Entity* entity, const Player* viewer, const World* world)
{
    const HoldExt* hold = entity != nullptr ? GetEntityHoldExt(entity) : nullptr;
    if (hold == nullptr)
    {
        return false;
    }
    // The first held squad, and its first member, stand for the whole garrison.
    const std::vector<uint32_t> held = hold->GetHeldSquadIDs();
    if (held.empty())
    {
        return false;
    }
    const Squad* squad = GetSquadById(held.front(), world);
    const Entity* occupant = nullptr;
    if (squad != nullptr && squad->GetMemberCount() != 0 && world != nullptr)
    {
        occupant = world->GetEntityFromID(squad->GetMemberIDs()[0]);
    }
    return !IsEntityVisibleToPlayer(viewer, occupant, true, false);
}
}  // namespace

BindingSelectionText::BindingSelectionText(BindingHost* host, int32_t refreshInterval)
    : Binding(host), m_lastSquadId(Squad::InvalidID), m_refreshInterval(refreshInterval)
{
    SetPanelSlot(kPanelSlot);
}

bool BindingSelectionText::IsActive(const BindingUpdateContext& context)
{
    if (context.GetLocalPlayer() == nullptr || HUDQueries::IsWatchingReplay())
    {
        return false;
    }
    const bool single = context.GetSelectedEntity() != nullptr;
    const SquadGroupTemp& squads = context.GetActiveSquads();
    if (!single && squads.empty())
    {
        return false;
    }
    // A selected entity makes the squads irrelevant, so a mixed group rules the panel out only
    // when there is no such entity.
    if (!single && IsMixedSquadSet(squads))
    {
        return false;
    }
    return !HUDQueries::IsSetupSurvivalGame();
}

bool BindingSelectionText::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    FindWidget(keys.GetKey("/main_panel/selection_text"), m_group);
    FindText(keys.GetKey("/main_panel/selection_text/unit_name"), m_name);
    FindText(keys.GetKey("/main_panel/selection_text/unit_type"), m_type);
    FindText(keys.GetKey("/main_panel/selection_text/unit_owner"), m_owner);
    FindText(keys.GetKey("/main_panel/selection_text/unit_level"), m_level);
    return true;
}

void BindingSelectionText::Unbind()
{
    ReleaseWidget(m_group);
    ReleaseWidget(m_name);
    ReleaseWidget(m_type);
    ReleaseWidget(m_owner);
    ReleaseWidget(m_level);
    Binding::Unbind();
}

void BindingSelectionText::Update(const BindingUpdateContext& context)
{
    // ShowEntity reads the selected entity without a test of its own; this choice is what
    // guarantees that it is there.
    const Player* owner =
        context.GetSelectedEntity() != nullptr ? ShowEntity(context) : ShowSquad(context);
    ShowOwner(context, owner);
}

const Player* BindingSelectionText::ShowEntity(const BindingUpdateContext& context)
{
    const Entity* entity = context.GetSelectedEntity();
    // Forgetting the squad makes the next squad shown count as new, so coming back from an entity
    // does not start a flash.
    m_lastLevel = 0;
    m_lastSquadId = Squad::InvalidID;
    m_flashCount = kNoFlash;

    const PropertyBagGroup* blueprint = entity->GetBlueprint();
    const UIExtInfo* ui = blueprint != nullptr ? QueryUIExtInfo(*blueprint) : nullptr;
    SetText(m_name, ui != nullptr ? ui->ui.screenName : LocString::EmptyString());
    SetText(m_type, ui != nullptr ? ui->ui.briefText : LocString::EmptyString());

    const LevelingExt* leveling = FindLevelingExt(entity);
    // Level 0 is treated like having no leveling at all: the line is hidden.
    if (leveling != nullptr && leveling->GetLevel() != 0)
    {
        ShowLevel(leveling->GetLevel(), kWhite);
    }
    else
    {
        HideLevel();
    }
    const World* world = context.GetWorld();
    return world != nullptr ? world->GetPlayerFromID(entity->GetOwnerID()) : nullptr;
}

const Player* BindingSelectionText::ShowSquad(const BindingUpdateContext& context)
{
    const SquadGroupTemp& squads = context.GetActiveSquads();
    if (squads.empty() || IsMixedSquadSet(squads))
    {
        return nullptr;
    }
    const Squad* squad = squads[0];
    const SquadUIExtInfo* ui = GetSquadUIExtInfo(squad);
    LocString name;
    if (ui == nullptr || !HUDQueries::GetForceCommanderName(squad->GetBlueprint(), name))
    {
        // Clearing makes the name line blank in both cases, with no UI info and with no name
        // found.
        name.Clear();
    }
    SetText(m_name, name);
    SetText(m_type, ui != nullptr ? ui->ui.briefText : LocString::EmptyString());

    const SquadLevelingExt* leveling = FindSquadLevelingExt(squad);
    if (leveling == nullptr)
    {
        m_lastLevel = 0;
        m_lastSquadId = Squad::InvalidID;
        m_flashCount = kNoFlash;
        HideLevel();
    }
    else
    {
        const uint32_t level = leveling->GetLevel();
        // A change of squad is tested before a change of level: going from a level 1 squad to a
        // level 3 one is a new selection, not a gain.
        if (squad->GetID() != m_lastSquadId)
        {
            m_flashCount = kNoFlash;
        }
        else if (level != m_lastLevel)
        {
            m_flashCount = 0;
        }
        uint32_t colour = kWhite;
        // Counts 30 updates from a gain: the count goes from 0 to 30 and stops there. kNoFlash,
        // being 1000, lies far above the limit and keeps the line white. On odd ticks the flash
        // colour is used, on even ones white.
        if (m_flashCount < kFlashUpdates)
        {
            ++m_flashCount;
            const World* world = context.GetWorld();
            if (world != nullptr && (world->GetTick() & 1u) != 0)
            {
                colour = kFlashColour;
            }
        }
        // A table with fewer than two rows offers no level to gain, so no level is shown.
        if (leveling->GetLevelTable().Rows().size() >= 2)
        {
            ShowLevel(level, colour);
        }
        else
        {
            HideLevel();
        }
        // Stored after the comparison above; written earlier, a gain would go unnoticed.
        m_lastLevel = level;
        m_lastSquadId = squad->GetID();
    }
    const World* world = context.GetWorld();
    return world != nullptr ? world->GetPlayerFromID(squad->GetOwnerID()) : nullptr;
}

void BindingSelectionText::ShowLevel(uint32_t level, uint32_t colour)
{
    if (m_level == nullptr)
    {
        return;
    }
    LocString text;
    Localizer::FormatText(text, kLevelTextId, level);
    m_level->SetText(text.c_str());
    m_level->SetTextColor(colour);
    m_level->SetVisible(true);
}

void BindingSelectionText::HideLevel()
{
    if (m_level != nullptr)
    {
        m_level->SetVisible(false);
    }
}

void BindingSelectionText::ShowOwner(const BindingUpdateContext& context, const Player* owner)
{
    if (m_owner == nullptr)
    {
        return;
    }
    const Player* viewer = context.GetLocalPlayer();
    // Comes before the owner is looked at, so the name and the relation colour do not give away
    // who is inside.
    if (HidesOccupants(context.GetSelectedEntity(), viewer, context.GetWorld()))
    {
        m_owner->SetText(Localizer::GetString(kNoOwnerTextId).c_str());
        m_owner->SetTextColor(GetUIColourByCode(HUDQueries::Colour_Neutral));
        return;
    }
    if (owner == nullptr || owner->IsOutOfGame())
    {
        m_owner->SetText(Localizer::GetString(kNoOwnerTextId).c_str());
    }
    else
    {
        m_owner->SetText(owner->GetName().c_str());
    }
    // The colour still follows the relation when the owner is out of the game and the name is
    // withheld.
    m_owner->SetTextColor(RelationColour(owner, viewer));
}
