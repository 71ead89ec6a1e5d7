#pragma once

// A race blueprint's bag ("race_bag", group type 4, required): the race's id and the name of
// its blueprint folders, under which the race's entity and squad blueprints lie.
//
//   race_bag = { race_id = 0, race_path = { path_name = "vendrakes" } }

#include <cstdint>
#include <string>

#include "engine/corvane/propertysystem/propertybag.h"

class RaceBag final : public PropertyBagTemplate<RaceBag, 4, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxPathNameLength = 255;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    int32_t raceId = 0;
    std::string pathName;
};
