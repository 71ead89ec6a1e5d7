#pragma once

// Texture-set aliases: while texture sets are applied to a model, a set whose name ends in a
// rule's suffix ("_tem", without regard to case) stands for the set named with the suffix
// replaced, when that set exists. AddSuffixRule("_tem_red") makes "tank_tem" (or "tank_TEM")
// resolve to "tank_tem_red". A variant that does not exist, or loads only as the warehouse's
// default, is not recorded, so the next Resolve of the same set looks for it again.
//
// Built on the stack by the code that applies texture sets and destroyed with it; the
// references it holds keep the sets loaded meanwhile. One thread.

#include <string>
#include <utility>
#include <vector>

#include "engine/util/dictionary.h"
#include "engine/util/resource/refbase.h"

namespace ra
{
class TextureSetAliasTable
{
public:
    static constexpr const char* kSuffix = "_tem";

    TextureSetAliasTable() = default;

    // Adds the rule: a name ending in "_tem" is aliased to the name without it followed by
    // replacement. Rules are tried in the order added; the first that matches decides.
    void AddSuffixRule(const char* replacement);

    // The alias of the texture set when one is known or can be made now, else the reference
    // itself (also for an invalid reference and a set without a name).
    Inv::RefBase Resolve(const Inv::RefBase& textureSet);

private:
    struct SuffixRule
    {
        std::string suffix;
        std::string replacement;
    };
    using NamePair = std::pair<Dictionary::Key, Dictionary::Key>;
    using SetPair = std::pair<Inv::RefBase, Inv::RefBase>;

    // Records the alias of the named set when a rule matches and the variant exists.
    void TryAddAlias(const char* name);
    // Looks both sets up in the warehouse; records the pair when both exist and neither is the
    // default resource. False when nothing was recorded.
    bool AddAlias(const char* sourceName, const std::string& candidateName);

    // Both kept sorted by their first element, one entry per key.
    std::vector<NamePair> m_aliasNames;  // by key value
    std::vector<SetPair> m_aliases;      // by warehouse record
    std::vector<SuffixRule> m_rules;     // in the order added
};
}  // namespace ra
