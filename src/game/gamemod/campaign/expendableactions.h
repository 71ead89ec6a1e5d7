#pragma once

// Running the expendable actions of a wargear item on the campaign (the actions' data lives
// with the wargear blueprint, propertybags/expendableaction.h; CampaignState::DestroyWargear
// runs them when an item is used up), and the army-builder reward an unlock action grants.

#include <cstdint>

class CampaignState;
class PropertyBagGroup;

// The first reward of the army-builder category (0..7) for the campaign's race that the
// campaign does not own as a player upgrade yet; null for another category, a race the tuning
// does not list, or when every reward is owned. The race's key in the tuning's
// "armybuilder_upgrade_categories" is the short name of the race blueprint (the part of its
// file name after the last backslash), compared ignoring case.
const PropertyBagGroup* FindNextArmyBuilderUnlock(const CampaignState& state, int32_t category);
