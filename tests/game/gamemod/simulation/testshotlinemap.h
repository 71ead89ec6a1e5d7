#pragma once

// A can-shoot grid for the tests: open everywhere but the cells set closed, and the cells under
// the boxes of the entities named shot blockers (their ids in a cell ascending). Installed for
// its life. SpawnWall puts a shot-blocking wall into a small test world.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/combat/shotlinemap.h"
#include "simworld.h"

namespace simtest
{
class TestShotLineMap final : public ShotLineMap
{
public:
    TestShotLineMap(int32_t columns, int32_t rows) : m_columns(columns), m_rows(rows)
    {
        SetInstance(this);
    }
    ~TestShotLineMap() override { SetInstance(nullptr); }
    TestShotLineMap(const TestShotLineMap&) = delete;
    TestShotLineMap& operator=(const TestShotLineMap&) = delete;

    int32_t GetColumns() const override { return m_columns; }
    int32_t GetRows() const override { return m_rows; }
    bool IsCellBlocked(int32_t column, int32_t row, std::span<const uint32_t> ignored,
                       uint32_t& blocker) const override
    {
        visited.emplace_back(column, row);
        blocker = 0;
        for (uint32_t id : blockers)
        {
            const Entity* entity = g_World->GetEntityFromID(id);
            if (entity != nullptr && Covers(*entity, column, row) &&
                !std::binary_search(ignored.begin(), ignored.end(), id))
            {
                blocker = id;
                return true;
            }
        }
        return closed.count({column, row}) != 0;
    }

    // A shot-blocking wall ("wall", a box of half-size 0.5) spawned at (x, z) for nobody and
    // named a blocker.
    Entity* SpawnWall(SimWorld& sim, float x, float z)
    {
        const PropertyBagGroup* wall = sim.blueprints.Make("wall", {"line_of_sight_ext"});
        sim.blueprints.SetValue(wall, "line_of_sight_ext", "is_shot_blocking", 1.0f);
        Entity* block = sim.Spawn(wall, Player::InvalidID, x, z);
        block->SetSize({0.5f, 0.5f, 0.5f});
        blockers.insert(block->GetID());
        return block;
    }

    std::set<uint32_t> blockers;
    std::set<std::pair<int32_t, int32_t>> closed;
    mutable std::vector<std::pair<int32_t, int32_t>> visited;

private:
    bool Covers(const Entity& entity, int32_t column, int32_t row) const
    {
        const float halfWidth = static_cast<float>(m_columns) * 0.5f;
        const float halfLength = static_cast<float>(m_rows) * 0.5f;
        const Math::Vector3f& p = entity.GetPosition();
        const Math::Vector3f& s = entity.GetSize();
        const auto low = [](float v) { return static_cast<int32_t>(std::floor(v)); };
        return column >= low(p.x - s.x + halfWidth) && column <= low(p.x + s.x + halfWidth) &&
               row >= low(p.z - s.z + halfLength) && row <= low(p.z + s.z + halfLength);
    }

    int32_t m_columns;
    int32_t m_rows;
};
}  // namespace simtest
