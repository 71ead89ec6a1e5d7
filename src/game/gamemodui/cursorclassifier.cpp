/*
 * Turns a pointer target and a selection into a cursor class, and that class into a cursor key.
 * Submit and RefreshQuery build a CursorQuery, compare its checksum with the stored one and store
 * it on a difference. Compute then resolves the stored ids against a CursorWorld, classifies them
 * and is the one method that writes the class, command code and special cursors. The private
 * helpers take no lock themselves and read m_query, so they rely on Compute holding m_mutex.
 */
#include "game/gamemodui/cursorclassifier.h"

#include <mutex>

#include "engine/base/crc.h"
#include "game/gamemodui/uikeys.h"

namespace
{
using Lock = std::lock_guard<Plat::RecursiveMutex>;

// Ids are hashed in list order, so the same ids in another order count as a changed description.
void AddIds(const std::vector<uint32_t>& ids, CRC& state)
{
    for (const uint32_t id : ids)
    {
        CRC::AddUInt32(&id, state);
    }
}

CursorQuery MakeQuery(const CursorTarget& target, std::span<const uint32_t> selected,
                      std::span<const uint32_t> squads, std::span<const uint32_t> loose)
{
    CursorQuery query;
    query.target = target;
    // Coordinates left over in a target without ground would otherwise reach the checksum and make
    // two such targets look different.
    if (!query.target.hasGround)
    {
        query.target.ground = Math::Vector3f{};
    }
    query.selected.assign(selected.begin(), selected.end());
    query.squads.assign(squads.begin(), squads.end());
    query.loose.assign(loose.begin(), loose.end());
    query.checksum = ComputeCursorQueryChecksum(query);
    return query;
}
}  // namespace

uint32_t ComputeCursorQueryChecksum(const CursorQuery& query)
{
    CRC state;
    const CursorTarget& target = query.target;
    // Over an entity the ground point stays out of the checksum, so moving the pointer across one
    // entity does not count as a change, and the stored point remains the one that came with the
    // stored query.
    if (target.hoveredEntity != 0)
    {
        CRC::AddUInt32(&target.hoveredEntity, state);
        const uint8_t ghost = target.ghost ? 1 : 0;
        CRC::AddUInt8(state, &ghost);
    }
    else
    {
        // The coordinates go in as raw 32-bit patterns, so there is no tolerance: the smallest
        // change of the point gives a new description.
        CRC::AddUInt32(&target.ground.x, state);
        CRC::AddUInt32(&target.ground.y, state);
        CRC::AddUInt32(&target.ground.z, state);
    }
    AddIds(query.selected, state);
    AddIds(query.squads, state);
    AddIds(query.loose, state);
    return state.crc;
}

CursorClassifier::CursorClassifier()
{
    // The default query needs its real checksum for the comparison in Submit. A first description
    // with no entity, ground or ids then matches it and gets the initial class, kCursorUnknown.
    m_query.checksum = ComputeCursorQueryChecksum(m_query);
}

CursorClassifier::~CursorClassifier() = default;

int32_t CursorClassifier::Submit(const CursorTarget& target, std::span<const uint32_t> selected,
                                 std::span<const uint32_t> squads, std::span<const uint32_t> loose)
{
    // Copying the lists and hashing them happens before the lock is taken, which keeps the locked
    // part to a comparison and a move.
    CursorQuery query = MakeQuery(target, selected, squads, loose);
    Lock lock(m_mutex);
    if (query.checksum == m_query.checksum)
    {
        return m_class;
    }
    // The new description is dropped here, so direct fire ends only when Compute arrives at
    // another class. RefreshQuery has no such test and is what still brings a changed selection to
    // Compute in the meantime.
    if (m_class == kCursorDirectFire)
    {
        return kCursorDirectFire;
    }
    m_query = std::move(query);
    return kCursorUnknown;
}

void CursorClassifier::RefreshQuery(const CursorTarget& target, std::span<const uint32_t> selected,
                                    std::span<const uint32_t> squads,
                                    std::span<const uint32_t> loose)
{
    CursorQuery query = MakeQuery(target, selected, squads, loose);
    Lock lock(m_mutex);
    if (query.checksum != m_query.checksum)
    {
        m_query = std::move(query);
    }
}

// Resolution is all or nothing: one id that no longer exists fails the whole description, and
// Compute then reports kCursorUnknown with no command. The vectors in `out` are meaningful only
// when this returns true.
bool CursorClassifier::Resolve(const CursorWorld& world, Resolved& out) const
{
    const uint32_t hovered = m_query.target.hoveredEntity;
    if (hovered != 0 && !world.EntityExists(hovered))
    {
        return false;
    }
    if (world.IsSurvivalGame())
    {
        const uint32_t hero = world.LocalHeroSquad();
        if (hero == 0 || !world.SquadExists(hero))
        {
            return false;
        }
        const std::vector<uint32_t> members = world.SquadMembers(hero);
        if (members.empty())
        {
            return false;
        }
        // The stored selection is ignored in survival games: the hero squad stands in for it, with
        // its first member as the selected entity. Clearing the loose list keeps
        // ClassifyForSelection from trying entity commands.
        out.squads = {hero};
        out.selected = {members.front()};
        out.loose.clear();
        return true;
    }
    const auto allEntities = [&](const std::vector<uint32_t>& ids)
    {
        for (const uint32_t id : ids)
        {
            if (!world.EntityExists(id))
            {
                return false;
            }
        }
        return true;
    };
    for (const uint32_t id : m_query.squads)
    {
        if (!world.SquadExists(id))
        {
            return false;
        }
    }
    if (!allEntities(m_query.selected) || !allEntities(m_query.loose))
    {
        return false;
    }
    out.selected = m_query.selected;
    out.squads = m_query.squads;
    out.loose = m_query.loose;
    return true;
}

void CursorClassifier::Compute(const CursorWorld& world)
{
    Lock lock(m_mutex);
    Resolved groups;
    if (!Resolve(world, groups))
    {
        m_class = kCursorUnknown;
        m_command = kCursorCmdNone;
        m_abilityCursor = Dictionary::Key::INVALID;
        return;
    }
    int32_t command = kCursorCmdNone;
    int32_t cursorClass = ClassifyForSelection(world, groups, command);
    // Both classes give way to cover, which is why kCursorMove never leaves Compute. With command
    // 44 over heavy cover the class becomes kCursorHeavyCover, without cover kCursorNothing, and
    // the stored command stays 44 in both cases.
    if (cursorClass == kCursorNothing || cursorClass == kCursorMove)
    {
        cursorClass = CoverClass(world);
    }
    // Each cursor is looked up only when its own class wins. Under another class the field may
    // still hold an earlier result, so it has to be read together with the class.
    if (cursorClass == kCursorAbility)
    {
        m_abilityCursor = FindAbilityCursor(world, groups);
    }
    else if (cursorClass == kCursorDirectFire)
    {
        m_directFireCursor = FindDirectFireCursor(world, groups);
    }
    m_class = cursorClass;
    m_command = command;
}

int32_t CursorClassifier::ClassifyForSelection(const CursorWorld& world, const Resolved& groups,
                                               int32_t& command) const
{
    // Squads go first, and loose entities count only when there are no squads or the local player
    // does not control them all. When neither group qualifies, a hovered wargear drop can still
    // give a pickup class.
    if (!groups.squads.empty() && world.LocalPlayerControlsAllSquads(groups.squads))
    {
        return ClassifyForSquads(world, groups, command);
    }
    const CursorTarget& target = m_query.target;
    if (!groups.loose.empty() && world.LocalPlayerControlsAllEntities(groups.loose))
    {
        // For loose entities only command 9 has a class of its own. Any other code is still handed
        // back through `command`, but the cursor falls to kCursorNothing and from there to cover.
        command = world.EntityDefaultCommand(groups.loose, target.hoveredEntity,
                                             target.hasGround ? &target.ground : nullptr);
        return command == kCursorCmdEntityAttack ? kCursorAttack : kCursorNothing;
    }
    command = kCursorCmdNone;
    if (target.hoveredEntity != 0 && world.HasWargearDrop(target.hoveredEntity))
    {
        return PickupClass(world);
    }
    return kCursorNothing;
}

// Maps the squads' default command to a class, then lets the squads' state correct it. Direct fire
// overrides every command, while the point, hold and drop tests only refine a plain move, so a
// command such as attack or build passes them unchanged. The command code is never altered by
// these corrections.
int32_t CursorClassifier::ClassifyForSquads(const CursorWorld& world, const Resolved& groups,
                                            int32_t& command) const
{
    const CursorTarget& target = m_query.target;
    const uint32_t hovered = target.hoveredEntity;
    command = world.SquadDefaultCommand(groups.squads, hovered,
                                        target.hasGround ? &target.ground : nullptr);
    int32_t cursorClass = kCursorNothing;
    switch (command)
    {
        case kCursorCmdNone:
            // Without a ground point there is no point outside the world either.
            cursorClass = target.hasGround && !world.IsPointInsideWorld(target.ground)
                              ? kCursorMoveOutside
                              : kCursorNothing;
            break;
        case kCursorCmdSquadMove:
            cursorClass = kCursorMove;
            break;
        case kCursorCmdSquadBuild:
            cursorClass = kCursorBuild;
            break;
        case kCursorCmdSquadCapture:
            cursorClass = kCursorCapture;
            break;
        case kCursorCmdSquadAttack:
            // The melee cursor needs exactly one squad; two squads that are both in melee stance
            // get the ordinary attack cursor.
            cursorClass = groups.squads.size() == 1 && world.IsSquadInMeleeStance(groups.squads[0])
                              ? kCursorMeleeAttack
                              : kCursorAttack;
            break;
        case kCursorCmdSquadAbility:
            cursorClass = kCursorAbility;
            break;
        case kCursorCmdSquadLoad:
            cursorClass = kCursorGarrison;
            break;
        case kCursorCmdSquadPickup:
            cursorClass = kCursorPickup;
            break;
        default:
            cursorClass = kCursorNothing;
            break;
    }
    for (const uint32_t squad : groups.squads)
    {
        if (world.IsSquadInDirectFireMode(squad))
        {
            return kCursorDirectFire;
        }
    }
    // One squad that can take the point is enough for kCursorCapture. Refusal needs a squad that
    // can capture in general but not this point: if no squad can capture at all, the class stays
    // kCursorMove and the tests below still apply.
    if (hovered != 0 && cursorClass == kCursorMove && world.HasStrategicPoint(hovered))
    {
        for (const uint32_t squad : groups.squads)
        {
            if (!world.CanSquadCapture(squad))
            {
                continue;
            }
            if (world.CanSquadCapturePoint(squad, hovered))
            {
                return kCursorCapture;
            }
            cursorClass = kCursorCaptureRefused;
        }
    }
    // Here the rule is the reverse of capturing: a single squad that may not enter refuses for the
    // whole group. If all may enter, the class stays kCursorMove, since kCursorGarrison comes only
    // from the load command.
    if (hovered != 0 && cursorClass == kCursorMove && world.HasHold(hovered))
    {
        for (const uint32_t squad : groups.squads)
        {
            if (!world.CanSquadEnterHold(squad, hovered))
            {
                return kCursorGarrisonRefused;
            }
        }
    }
    if (hovered != 0 && cursorClass == kCursorMove && world.HasWargearDrop(hovered))
    {
        cursorClass = kCursorPickup;
    }
    return cursorClass == kCursorPickup ? PickupClass(world) : cursorClass;
}

// Refused pickups share kCursorCaptureRefused with refused captures, and they occur only in
// survival games.
int32_t CursorClassifier::PickupClass(const CursorWorld& world) const
{
    if (world.IsSurvivalGame() && !world.CanLocalPlayerTakeDrop(m_query.target.hoveredEntity))
    {
        return kCursorCaptureRefused;
    }
    return kCursorPickup;
}

int32_t CursorClassifier::CoverClass(const CursorWorld& world) const
{
    if (!m_query.target.hasGround)
    {
        return kCursorNothing;
    }
    bool byEntity = false;
    // Only light cover tells an entity's cover apart, and CursorKeyForClass gives both light
    // classes the same key.
    switch (world.CoverAt(m_query.target.ground, byEntity))
    {
        case CursorCover::Light:
            return byEntity ? kCursorEntityLightCover : kCursorLightCover;
        case CursorCover::Heavy:
            return kCursorHeavyCover;
        case CursorCover::None:
            break;
    }
    return kCursorNothing;
}

Dictionary::Key CursorClassifier::FindAbilityCursor(const CursorWorld& world,
                                                    const Resolved& groups) const
{
    if (groups.squads.empty() || !world.LocalPlayerControlsAllSquads(groups.squads))
    {
        return Dictionary::Key::INVALID;
    }
    const CursorTarget& target = m_query.target;
    // An entity that is no valid ability target is passed as 0, which leaves the ground point as
    // the target.
    const uint32_t entity =
        target.hoveredEntity != 0 && world.IsValidAbilityTarget(target.hoveredEntity)
            ? target.hoveredEntity
            : 0;
    const Math::Vector3f point = target.hasGround ? target.ground : Math::Vector3f{};
    for (const uint32_t squad : groups.squads)
    {
        const std::optional<CursorAbility> ability = world.SquadTargetAbility(squad, entity, point);
        // The first squad in list order with an ability decides. Whether any of its members is
        // conscious picks the good or bad cursor, and later squads are not asked.
        if (ability)
        {
            return world.IsAnyEntityConscious(squad) ? ability->good : ability->bad;
        }
    }
    return Dictionary::Key::INVALID;
}

Dictionary::Key CursorClassifier::FindDirectFireCursor(const CursorWorld& world,
                                                       const Resolved& groups) const
{
    if (groups.squads.empty() || !world.LocalPlayerControlsAllSquads(groups.squads))
    {
        return Dictionary::Key::INVALID;
    }
    // Squads and their members are asked in order, and the first member that reports a cursor ends
    // the search.
    for (const uint32_t squad : groups.squads)
    {
        for (const uint32_t member : world.SquadMembers(squad))
        {
            const std::optional<Dictionary::Key> cursor = world.DirectFireCursor(member);
            if (cursor)
            {
                return *cursor;
            }
        }
    }
    return Dictionary::Key::INVALID;
}

int32_t CursorClassifier::GetClass() const
{
    Lock lock(m_mutex);
    return m_class;
}

int32_t CursorClassifier::GetCommandCode() const
{
    Lock lock(m_mutex);
    return m_command;
}

Dictionary::Key CursorClassifier::GetAbilityCursor() const
{
    Lock lock(m_mutex);
    return m_abilityCursor;
}

Dictionary::Key CursorClassifier::GetDirectFireCursor() const
{
    Lock lock(m_mutex);
    return m_directFireCursor;
}

CursorQuery CursorClassifier::GetQuery() const
{
    Lock lock(m_mutex);
    return m_query;
}

// The ability and direct-fire keys come from the classifier's current state, so pass a class that
// this same classifier has just returned.
Dictionary::Key CursorKeyForClass(int32_t cursorClass, const CursorClassifier& classifier)
{
    const UIKeys& keys = GetUIKeys();
    switch (cursorClass)
    {
        case kCursorAttack:
            return keys.cursorAttack;
        case kCursorMeleeAttack:
            return keys.cursorMeleeAttack;
        case kCursorMoveOutside:
            return keys.cursorMoveDisabled;
        case kCursorCapture:
            return keys.cursorCapture;
        case kCursorCaptureRefused:
            return keys.cursorCaptureDisabled;
        case kCursorBuild:
            return keys.cursorModalBuild;
        case kCursorLightCover:
        case kCursorEntityLightCover:
            return keys.cursorLightCover;
        case kCursorHeavyCover:
            return keys.cursorHeavyCover;
        case kCursorGarrison:
            return keys.cursorGarrison;
        case kCursorGarrisonRefused:
            return keys.cursorGarrisonDisabled;
        case kCursorAbility:
        {
            const Dictionary::Key ability = classifier.GetAbilityCursor();
            return ability.IsValid() ? ability : keys.cursorAbility;
        }
        case kCursorPickup:
            return keys.cursorPickup;
        case kCursorDirectFire:
        {
            const Dictionary::Key direct = classifier.GetDirectFireCursor();
            return direct.IsValid() ? direct : keys.cursorDefault;
        }
        default:
            return keys.cursorDefault;
    }
}
