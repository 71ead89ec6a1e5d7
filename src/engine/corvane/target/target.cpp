/*
 * Two views of a target run through this code: the stored kind, id and position, which the Set
 * functions and Refresh change, and the answers of GetKind and GetPosition, which look the object
 * up again on each call. Comparison, packing and the sync token start from the looked-up kind, so
 * a vanished object counts as TK_Invalid there even before Refresh has run, but they use the kept
 * position. UnpackTarget reads the layout PackTarget writes, so the two must change together.
 */
#include "engine/corvane/target/target.h"

#include <bit>
#include <charconv>
#include <cmath>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"

namespace
{
// Comparing bits also lets a NaN equal an identical NaN, which a float comparison would not.
bool SameBits(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

bool IsFinite(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Needs a non-null g_World, which the callers ensure. Members that do not resolve are left out of
// both sum and count: with x at 2 and 6 and a third member gone, the result is 8 * 0.5 = 4.
Math::Vector3f SquadPosition(const Squad& squad)
{
    Math::Vector3f sum;
    uint32_t count = 0;
    for (uint32_t member : squad.GetMemberIDs())
    {
        if (const Entity* entity = g_World->GetEntityFromID(member))
        {
            sum = sum + entity->GetPosition();
            ++count;
        }
    }
    return count > 0 ? sum * (1.0f / static_cast<float>(count)) : sum;
}
}  // namespace

void Target::Reset()
{
    *this = Target();
}

void Target::SetPosition(const Math::Vector3f& position)
{
    m_kind = TK_Position;
    // The sync token includes the id for every kind, so an id left from an earlier object would
    // make equal positions give different tokens.
    m_id = 0;
    m_position = position;
}

void Target::SetDirection(const Math::Vector3f& direction)
{
    m_kind = TK_Direction;
    m_id = 0;
    m_position = direction;
}

void Target::SetEntity(const Entity& entity)
{
    m_kind = TK_Entity;
    m_id = entity.GetID();
    m_position = entity.GetPosition();
}

void Target::SetSquad(const Squad& squad)
{
    m_kind = TK_Squad;
    m_id = squad.GetID();
    m_position = g_World != nullptr ? SquadPosition(squad) : Math::Vector3f{};
}

void Target::SetPlayer(const Player& player)
{
    m_kind = TK_Player;
    m_id = player.GetID();
    m_position = {};
}

void Target::Refresh()
{
    // One look-up of the object: gone, it leaves the target invalid with its last position;
    // present, its position is kept (a player has none of its own).
    switch (m_kind)
    {
        case TK_Entity:
            if (const Entity* entity = GetEntity())
            {
                m_position = entity->GetPosition();
            }
            else
            {
                // Unlike GetKind, this changes the stored kind for good, so an object that later
                // appears under the same id is not picked up. The id stays, for comparison and
                // packing.
                m_kind = TK_Invalid;
            }
            break;
        case TK_Squad:
            if (const Squad* squad = GetSquad())
            {
                m_position = SquadPosition(*squad);
            }
            else
            {
                m_kind = TK_Invalid;
            }
            break;
        case TK_Player:
            if (GetPlayer() == nullptr)
            {
                m_kind = TK_Invalid;
            }
            break;
        default:
            break;
    }
}

Target::Kind Target::GetKind() const
{
    // Answers without storing anything. With no world, every object kind reads as TK_Invalid.
    switch (m_kind)
    {
        case TK_Entity:
            return GetEntity() != nullptr ? TK_Entity : TK_Invalid;
        case TK_Squad:
            return GetSquad() != nullptr ? TK_Squad : TK_Invalid;
        case TK_Player:
            return GetPlayer() != nullptr ? TK_Player : TK_Invalid;
        default:
            return m_kind;
    }
}

bool Target::IsSet() const
{
    const Kind kind = GetKind();
    return kind != TK_None && kind != TK_Invalid;
}

Math::Vector3f Target::GetPosition() const
{
    if (const Entity* entity = m_kind == TK_Entity ? GetEntity() : nullptr)
    {
        return entity->GetPosition();
    }
    if (const Squad* squad = m_kind == TK_Squad ? GetSquad() : nullptr)
    {
        return SquadPosition(*squad);
    }
    return m_position;
}

Entity* Target::GetEntity() const
{
    return m_kind == TK_Entity && g_World != nullptr ? g_World->GetEntityFromID(m_id) : nullptr;
}

Squad* Target::GetSquad() const
{
    return m_kind == TK_Squad && g_World != nullptr ? g_World->GetSquadFromID(m_id) : nullptr;
}

Player* Target::GetPlayer() const
{
    return m_kind == TK_Player && g_World != nullptr ? g_World->GetPlayerFromID(m_id) : nullptr;
}

bool operator==(const Target& a, const Target& b)
{
    // Since kinds are looked up, a target whose entity is gone can equal one that Refresh has
    // already turned into TK_Invalid.
    const Target::Kind kind = a.GetKind();
    if (kind != b.GetKind() || a.m_mark != b.m_mark)
    {
        return false;
    }
    switch (kind)
    {
        case Target::TK_None:
            return true;
        case Target::TK_Position:
        case Target::TK_Direction:
            return SameBits(a.m_position, b.m_position);
        case Target::TK_Invalid:
            return a.m_id == b.m_id && SameBits(a.m_position, b.m_position);
        default:
            // Live objects match by id alone; kept positions may differ when one target was
            // refreshed later than the other.
            return a.m_id == b.m_id;
    }
}

void Target::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_run{"Target", "Kind", "Mark", "ObjectID", "X", "Y", "Z", ""};
    // The kind is current but the coordinates are the kept ones: an entity that moves between
    // refreshes leaves the token alone, one that disappears changes it.
    s_run.Add(block, CRCOpen{}, static_cast<uint32_t>(GetKind()), static_cast<uint32_t>(m_mark),
              m_id, m_position.x, m_position.y, m_position.z, CRCClose{});
}

std::string Target::GetDebugString() const
{
    std::string text = "Target: kind " + std::to_string(static_cast<uint32_t>(GetKind())) + " id " +
                       std::to_string(m_id) + " position";
    for (const float coordinate : {m_position.x, m_position.y, m_position.z})
    {
        // The largest float takes 39 digits before the point; with a sign, the point and six
        // decimals that is 47 characters, so 64 are enough.
        char buffer[64];
        const auto written =
            std::to_chars(buffer, buffer + sizeof(buffer), coordinate, std::chars_format::fixed, 6);
        text += ' ';
        text.append(buffer, written.ec == std::errc() ? written.ptr : buffer);
    }
    return text + '\n';
}

void Target::RestoreObjectPosition(const Math::Vector3f& position)
{
    // Asks for the looked-up kind, so the call has an effect only while the world can find the
    // object.
    if (IsObjectKind(GetKind()))
    {
        m_position = position;
    }
}

void Target::PackTarget(base::ByteWriter& writer) const
{
    // Looked up once, so the kind byte and the fields after it agree. An entity target whose
    // entity is gone is written as TK_Invalid with its last position.
    const Kind kind = GetKind();
    writer.WriteU8(kind);
    writer.WriteU8(m_mark);
    switch (kind)
    {
        case TK_Position:
        case TK_Direction:
            writer.WriteF32(m_position.x);
            writer.WriteF32(m_position.y);
            writer.WriteF32(m_position.z);
            break;
        case TK_Invalid:
            writer.WriteU32(m_id);
            writer.WriteF32(m_position.x);
            writer.WriteF32(m_position.y);
            writer.WriteF32(m_position.z);
            break;
        case TK_Entity:
        case TK_Squad:
        case TK_Player:
            writer.WriteU32(m_id);
            break;
        case TK_None:
            break;
    }
}

bool Target::UnpackTarget(base::ByteReader& reader)
{
    uint8_t kind = 0;
    if (!reader.ReadU8(kind))
    {
        dbTracef("SIM -- Target::UnpackTarget - refused: no kind");
        return false;
    }
    // Checked before the cast below, so that the stored kind is always one of the enumerators.
    if (kind > kMaxKind)
    {
        dbTracef("SIM -- Target::UnpackTarget - refused: unknown target kind %u", kind);
        return false;
    }
    // Filled field by field and copied over this target only at the end, which keeps a refusal
    // halfway from leaving a mixed state.
    Target read;
    read.m_kind = static_cast<Kind>(kind);
    bool ok = reader.ReadU8(read.m_mark);
    // The id comes before the floats, as in PackTarget; TK_Invalid passes through both blocks.
    // Once a read fails, ok skips the later ones and the shared refusal below is reached.
    if (ok && (kind == TK_Invalid || IsObjectKind(read.m_kind)))
    {
        ok = reader.ReadU32(read.m_id);
    }
    if (ok && (kind == TK_Position || kind == TK_Direction || kind == TK_Invalid))
    {
        ok = reader.ReadF32(read.m_position.x) && reader.ReadF32(read.m_position.y) &&
             reader.ReadF32(read.m_position.z);
        if (ok && !IsFinite(read.m_position))
        {
            dbTracef("SIM -- Target::UnpackTarget - refused: a position that is not finite");
            return false;
        }
    }
    if (!ok)
    {
        dbTracef("SIM -- Target::UnpackTarget - refused: the record ends inside the target");
        return false;
    }
    if (IsObjectKind(read.m_kind))
    {
        // The position is the object's own. An object the world does not know stays invalid
        // even if an object of that id is made later.
        if (read.GetKind() == TK_Invalid)
        {
            read.m_kind = TK_Invalid;
        }
        else
        {
            // Object records carry no coordinates, so the kept position is taken from the live
            // object; a player has none and keeps the default.
            read.m_position = read.GetPosition();
        }
    }
    *this = read;
    return true;
}
