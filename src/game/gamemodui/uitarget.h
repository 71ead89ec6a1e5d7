#pragma once

// What an order, a decorator or a marker points at on the interface side: nothing, a point, a
// mirrored entity or squad, a direction or a plain value. A target on an entity or squad
// observes it; when the object goes away (or a squad loses its last member) the target keeps
// the object's last position instead of a dangling pointer: as a point (kind 2) when
// keep-as-order-point is set, else as a lost point (kind 1). A target observes at most one
// object and stops observing before every change of kind, on assignment and on destruction;
// copies register on their own. ConstUITarget is the form decorators and the ordering code
// read; UITarget the form tools and orders build and change. Main thread.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemodui/uiobservers.h"

class ConstUITarget : public IUIEntityObserver, public IUISquadObserver
{
public:
    enum Kind : int32_t
    {
        kNone = 0,
        kLost = 1,  // the last position of an entity or squad that went away
        kPosition = 2,
        kEntity = 3,
        kSquad = 4,
        kDirection = 5,  // a direction, which GetPosition does not give
        kValue = 6,
    };

    ConstUITarget() = default;
    explicit ConstUITarget(const Math::Vector3f& point);
    ConstUITarget(const ConstUITarget& other);
    ConstUITarget& operator=(const ConstUITarget& other);
    ~ConstUITarget() override;

    Kind GetKind() const { return m_kind; }
    // What a lost entity or squad turns this target into: a point (set) or a lost point.
    bool GetKeepAsOrderPoint() const { return m_keepAsOrderPoint; }

    // Kinds 1 and 2 the stored point; kind 3 the entity's visual position; kind 4 the squad's
    // position; the zero vector for every other kind (the direction included).
    Math::Vector3f GetPosition() const;
    // The direction of kind 5, else the zero vector.
    Math::Vector3f GetDirection() const;
    // The value of kind 6, else 0.
    uint32_t GetValue() const { return m_kind == kValue ? m_value : 0; }
    // Kind 3 the entity; kind 4 the squad's first member when it has one; otherwise null.
    UIEntity* GetUIEntity() const;
    // Kind 3 the entity's squad (null without one); kind 4 the squad; otherwise null.
    UISquad* GetUISquad() const;

    // The observed object goes away (also named OnUIEntityGone / OnUISquadGone elsewhere).
    void OnUIEntityDestroyed(UIEntity* entity) override;
    void OnUISquadDestroyed(UISquad* squad) override;
    // A member left the observed squad: lost when none is left.
    void OnUIEntityLeftSquad(UISquad* squad, UIEntity* entity) override;

protected:
    void SetNone();
    void SetEntity(UIEntity* entity);
    void SetSquad(UISquad* squad);
    void SetPosition(const Math::Vector3f& point);
    void SetDirection(const Math::Vector3f& direction);
    void SetValue(uint32_t value);
    void SetKeepAsOrderPoint(bool keep) { m_keepAsOrderPoint = keep; }
    // Takes the other's kind and payload (registering with its entity or squad), then its flag.
    void Assign(const ConstUITarget& other);

private:
    // Stops observing the entity or squad, if any; the kind is left to the caller.
    void Detach();
    // Keeps the current position and stops observing.
    void BecomeLost();

    Kind m_kind = kNone;
    bool m_keepAsOrderPoint = false;
    UIEntity* m_entity = nullptr;  // kind 3
    UISquad* m_squad = nullptr;    // kind 4
    Math::Vector3f m_point;        // kinds 1, 2 and 5
    uint32_t m_value = 0;          // kind 6
};

class UITarget : public ConstUITarget
{
public:
    UITarget() = default;
    explicit UITarget(const Math::Vector3f& point) : ConstUITarget(point) {}
    UITarget(const UITarget& other) = default;
    explicit UITarget(const ConstUITarget& other) : ConstUITarget(other) {}
    UITarget& operator=(const UITarget& other) = default;
    UITarget& operator=(const ConstUITarget& other)
    {
        Assign(other);
        return *this;
    }
    ~UITarget() override = default;

    using ConstUITarget::Assign;
    using ConstUITarget::SetDirection;
    using ConstUITarget::SetEntity;
    using ConstUITarget::SetKeepAsOrderPoint;
    using ConstUITarget::SetNone;
    using ConstUITarget::SetPosition;
    using ConstUITarget::SetSquad;
    using ConstUITarget::SetValue;
};
