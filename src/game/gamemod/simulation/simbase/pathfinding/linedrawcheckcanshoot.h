#pragma once

// Line visitors over the grid line walk (GroundDynamicsUtils::DoLineDraw):
// - LineDrawCheckCanShoot: done at the first cell the can-shoot functor does not pass;
// - LineDrawCheckCanShootExt: the same, remembering that first blocking cell.

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

namespace pathmap
{
class IsPassable;
}

class LineDrawCheckCanShoot : public ILineDrawUse
{
public:
    // The functor must outlive the visitor.
    explicit LineDrawCheckCanShoot(const pathmap::IsPassable& canShoot) : m_canShoot(canShoot) {}
    void Visit(const PathCell& cell, float length) override;
    bool IsDone() const override { return m_blocked; }
    void SetReachedDistance(float) override {}
    void OnOutOfMap() override {}
    bool IsBlocked() const { return m_blocked; }

private:
    const pathmap::IsPassable& m_canShoot;
    bool m_blocked = false;
};

class LineDrawCheckCanShootExt final : public LineDrawCheckCanShoot
{
public:
    using LineDrawCheckCanShoot::LineDrawCheckCanShoot;
    void Visit(const PathCell& cell, float length) override;
    // Meaningful once blocked.
    const PathCell& GetFirstBlocked() const { return m_firstBlocked; }

private:
    PathCell m_firstBlocked;
};
