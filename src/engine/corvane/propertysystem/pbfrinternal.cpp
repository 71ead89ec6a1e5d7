/*
 * Keeps the bag kinds in one sorted vector that registration, removal and lookup share.
 * Registration searches by group type and key text, removal by factory and group type, and lookup
 * by the key record's address.
 */
#include "engine/corvane/propertysystem/pbfrinternal.h"

#include <algorithm>
#include <cstring>

#include "engine/corvane/propertysystem/entityextinfo.h"

namespace PBFRInternal
{
namespace
{
bool KindLess(const BagKind& a, const BagKind& b)
{
    if (a.groupType != b.groupType)
    {
        return a.groupType < b.groupType;
    }
    return std::strcmp(a.key->text, b.key->text) < 0;
}

std::vector<BagKind>& Kinds()
{
    // Built on the first call, so the core kind is in place before any registration is checked
    // against it.
    static std::vector<BagKind> kinds = []
    {
        std::vector<BagKind> core;
        core.push_back(BagKind{&MakeBag<EntityExtInfo>, &EntityExtInfo::kKey,
                               EntityExtInfo::kGroupType, EntityExtInfo::kRequired, false});
        return core;
    }();
    return kinds;
}
}  // namespace

bool RegisterBagType(Factory factory, const PropertyBagKey& key, int32_t groupType, bool required,
                     bool templateFlag)
{
    if (factory == nullptr || key.text == nullptr)
    {
        return false;
    }
    std::vector<BagKind>& kinds = Kinds();
    // Only the key's address is stored, so the key record must outlive its registration.
    const BagKind kind{factory, &key, groupType, required, templateFlag};
    const auto at = std::lower_bound(kinds.begin(), kinds.end(), kind, KindLess);
    // The entry found is not less than the new kind; if the new kind is not less either, both have
    // the same group type and text.
    if (at != kinds.end() && !KindLess(kind, *at))
    {
        return false;
    }
    // Inserting can move the elements, so pointers from FindBagKind do not survive a registration.
    kinds.insert(at, kind);
    return true;
}

bool UnregisterBagType(Factory factory, int32_t groupType)
{
    std::vector<BagKind>& kinds = Kinds();
    const auto at = std::find_if(kinds.begin(), kinds.end(),
                                 [&](const BagKind& kind) {
                                     return kind.factory == factory && kind.groupType == groupType;
                                 });
    if (at == kinds.end())
    {
        return false;
    }
    kinds.erase(at);
    return true;
}

const std::vector<BagKind>& GetBagKinds()
{
    return Kinds();
}

const BagKind* FindBagKind(const PropertyBagKey& key)
{
    for (const BagKind& kind : Kinds())
    {
        if (kind.key == &key)
        {
            return &kind;
        }
    }
    return nullptr;
}
}  // namespace PBFRInternal
