#pragma once

// The posture values scripts and abilities give a group of entities: each member with a
// posture extension is set, the others are left alone. Simulation thread.

#include <cstdint>
#include <vector>

class Entity;

// The posture value becomes min(a, b) plus, when a and b differ, a draw in 0..|b - a| of the
// synchronised stream ('MQPS', one per member); the companion value becomes `companion`.
void SetRandomPostureValue(const std::vector<Entity*>& entities, int32_t companion, int32_t a,
                           int32_t b);
// The posture value becomes 3.
void SetPostureValueThree(const std::vector<Entity*>& entities);
