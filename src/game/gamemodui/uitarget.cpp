/*
 * Implements a target whose kind decides which stored field is meaningful. The setters first
 * detach from the old object, then store the new kind and payload, and for an entity or squad
 * register as its observer. When that object reports its end, or a squad its last departure, the
 * target turns into a plain point at the last position. Copying goes through the same setters, so
 * each copy has its own registration.
 */
#include "game/gamemodui/uitarget.h"

#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"

ConstUITarget::ConstUITarget(const Math::Vector3f& point) : m_kind(kPosition), m_point(point) {}

// The observer bases are built afresh rather than copied. The members start from their defaults,
// so the first Detach inside Assign finds nothing to stop observing.
ConstUITarget::ConstUITarget(const ConstUITarget& other) : IUIEntityObserver(), IUISquadObserver()
{
    Assign(other);
}

ConstUITarget& ConstUITarget::operator=(const ConstUITarget& other)
{
    Assign(other);
    return *this;
}

ConstUITarget::~ConstUITarget()
{
    Detach();
}

Math::Vector3f ConstUITarget::GetPosition() const
{
    switch (m_kind)
    {
        case kLost:
        case kPosition:
            return m_point;
        // The pointers of these two kinds need no null test: the setters turn a null object into
        // kNone, and an object that goes away changes the kind.
        case kEntity:
            return m_entity->GetPosition();
        case kSquad:
            return m_squad->GetPosition();
        default:
            return {};
    }
}

Math::Vector3f ConstUITarget::GetDirection() const
{
    // The same field holds points for other kinds, so the kind has to be checked.
    return m_kind == kDirection ? m_point : Math::Vector3f();
}

UIEntity* ConstUITarget::GetUIEntity() const
{
    if (m_kind == kEntity)
    {
        return m_entity;
    }
    // A squad can be targeted while it has no members; there is then no entity to give.
    if (m_kind == kSquad && !m_squad->GetMembers().empty())
    {
        return const_cast<UIEntity*>(m_squad->GetMembers()[0]);
    }
    return nullptr;
}

UISquad* ConstUITarget::GetUISquad() const
{
    if (m_kind == kEntity)
    {
        return m_entity->GetSquad();
    }
    return m_kind == kSquad ? m_squad : nullptr;
}

void ConstUITarget::OnUIEntityDestroyed(UIEntity* entity)
{
    if (m_kind == kEntity && entity == m_entity)
    {
        BecomeLost();
    }
}

void ConstUITarget::OnUISquadDestroyed(UISquad* squad)
{
    if (m_kind == kSquad && squad == m_squad)
    {
        BecomeLost();
    }
}

void ConstUITarget::OnUIEntityLeftSquad(UISquad* squad, UIEntity* /*entity*/)
{
    // The squad has already dropped the entity from its groups by now. When one of two members
    // leaves, one remains and the target stays on the squad.
    if (m_kind == kSquad && squad == m_squad && squad->GetMembers().empty())
    {
        BecomeLost();
    }
}

void ConstUITarget::SetNone()
{
    Detach();
    m_kind = kNone;
    m_point = {};
    m_value = 0;
}

void ConstUITarget::SetEntity(UIEntity* entity)
{
    Detach();
    if (entity == nullptr)
    {
        m_kind = kNone;
        return;
    }
    m_kind = kEntity;
    m_entity = entity;
    entity->AttachObserver(static_cast<IUIEntityObserver*>(this));
}

void ConstUITarget::SetSquad(UISquad* squad)
{
    Detach();
    if (squad == nullptr)
    {
        m_kind = kNone;
        return;
    }
    m_kind = kSquad;
    m_squad = squad;
    squad->AttachObserver(static_cast<IUISquadObserver*>(this));
}

void ConstUITarget::SetPosition(const Math::Vector3f& point)
{
    Detach();
    m_kind = kPosition;
    m_point = point;
}

void ConstUITarget::SetDirection(const Math::Vector3f& direction)
{
    Detach();
    m_kind = kDirection;
    m_point = direction;
}

void ConstUITarget::SetValue(uint32_t value)
{
    Detach();
    m_kind = kValue;
    m_value = value;
}

void ConstUITarget::Assign(const ConstUITarget& other)
{
    // Without this test a lost target assigned to itself would have its point zeroed by SetNone
    // before it was copied back.
    if (&other == this)
    {
        return;
    }
    switch (other.m_kind)
    {
        case kLost:
            SetNone();
            m_kind = kLost;
            m_point = other.m_point;
            break;
        case kPosition:
            SetPosition(other.m_point);
            break;
        case kEntity:
            SetEntity(other.m_entity);
            break;
        case kSquad:
            SetSquad(other.m_squad);
            break;
        case kDirection:
            SetDirection(other.m_point);
            break;
        case kValue:
            SetValue(other.m_value);
            break;
        case kNone:
        default:
            SetNone();
            break;
    }
    // None of the setters touches this flag, so it is copied separately.
    m_keepAsOrderPoint = other.m_keepAsOrderPoint;
}

void ConstUITarget::Detach()
{
    // The old kind tells which object to leave, so this must run before the caller stores a new
    // one.
    if (m_kind == kEntity && m_entity != nullptr)
    {
        m_entity->DetachObserver(static_cast<IUIEntityObserver*>(this));
    }
    else if (m_kind == kSquad && m_squad != nullptr)
    {
        m_squad->DetachObserver(static_cast<IUISquadObserver*>(this));
    }
    m_entity = nullptr;
    m_squad = nullptr;
}

void ConstUITarget::BecomeLost()
{
    // Read before Detach, which nulls the pointer that GetPosition follows; the object is still
    // valid during its notice.
    const Math::Vector3f last = GetPosition();
    Detach();
    // An entity last seen at (4, 0, 9) leaves that point as kPosition when the flag is set, else
    // as kLost.
    m_kind = m_keepAsOrderPoint ? kPosition : kLost;
    m_point = last;
}
