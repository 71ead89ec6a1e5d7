#pragma once

// A squad-name set ("squad_name_bag", group type 18, required): the names a squad of the set
// may be given, "name_01", "name_02"... in order up to the first number that is missing; empty
// names are left out.
//
//   squad_name_bag = { name_01 = loc(3001), name_02 = loc(3002) }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"

class SquadNameBag final : public PropertyBagTemplate<SquadNameBag, BGT_SquadNameSet, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void AddName(const LocString& name);

    PropertyBagVector<LocString> names;
};
