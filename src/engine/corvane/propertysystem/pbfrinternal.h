#pragma once

// The registry of bag kinds: which kinds of bag the blueprint database builds for each group
// type, and with which factory. The program registers its kinds explicitly from the mod's
// start-up (no static initialisers, which a static library may leave out); the database's own
// kind, EntityExtInfo ("entity_blueprint_ext" of group type 0), is there from the start.
//
// Kinds are kept and visited in (group type, key text) order, never in registration order.
// Main thread: kinds are registered and unregistered while no blueprints load.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/propertysystem/propertybag.h"

namespace PBFRInternal
{
// Builds the bag of a kind and loads it from the bag's table.
using Factory = std::unique_ptr<PropertyBag> (*)(AttributesInterface& attributes,
                                                 const PropertyBagGroup& group);

struct BagKind
{
    Factory factory = nullptr;
    const PropertyBagKey* key = nullptr;
    int32_t groupType = 0;
    bool required = false;
    bool templateFlag = false;
};

// False (nothing registered) for a null factory or key, or when a kind of the same group type
// has the same key text already.
bool RegisterBagType(Factory factory, const PropertyBagKey& key, int32_t groupType, bool required,
                     bool templateFlag);
// False when no kind of that group type has this factory.
bool UnregisterBagType(Factory factory, int32_t groupType);

// Every registered kind, by group type and then key text.
const std::vector<BagKind>& GetBagKinds();
// The kind with this key record, null when it is not registered.
const BagKind* FindBagKind(const PropertyBagKey& key);

// The factory of a bag class: constructs the bag and calls its Load.
template <class Bag>
std::unique_ptr<PropertyBag> MakeBag(AttributesInterface& attributes, const PropertyBagGroup& group)
{
    std::unique_ptr<Bag> bag = std::make_unique<Bag>();
    bag->Load(attributes, group);
    return bag;
}

template <class Bag>
bool RegisterBag()
{
    return RegisterBagType(&MakeBag<Bag>, Bag::kKey, Bag::kGroupType, Bag::kRequired,
                           Bag::kTemplateFlag);
}

template <class Bag>
bool UnregisterBag()
{
    return UnregisterBagType(&MakeBag<Bag>, Bag::kGroupType);
}
}  // namespace PBFRInternal
