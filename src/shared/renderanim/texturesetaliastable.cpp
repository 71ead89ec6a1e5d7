/*
 * Redirects a texture set to the variant its name rules ask for and remembers the result. Resolve
 * first lets TryAddAlias match the name and load the variant through AddAlias, then searches
 * m_aliases, so a new alias is returned by the very call that made it. The two tables hold the
 * same aliases under different keys: m_aliasNames tells by name that the work is done, m_aliases
 * gives the answer by reference. Both are binary searched, so each must be filled and searched
 * with the same comparison.
 */
#include "shared/renderanim/texturesetaliastable.h"

#include <algorithm>
#include <string_view>

#include "engine/base/asciicase.h"
#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/textureset.h"

namespace ra
{
namespace
{
bool NameKeyLess(const std::pair<Dictionary::Key, Dictionary::Key>& entry, Dictionary::Key key)
{
    return entry.first < key;
}

bool SetLess(const std::pair<Inv::RefBase, Inv::RefBase>& entry, const Inv::RefBase& set)
{
    return TextureRefOrder{}(entry.first, set);
}

// Inserts the pair at its sorted place unless its key is already present.
template <class Vector, class Key, class Less>
void InsertSorted(Vector& vector, const Key& key, typename Vector::value_type entry, Less less)
{
    const auto place = std::lower_bound(vector.begin(), vector.end(), key, less);
    // lower_bound gives the first entry not less than the key, so this is the one place an equal
    // key can sit. An entry already there wins over the new one.
    if (place != vector.end() && place->first == key)
    {
        return;
    }
    vector.insert(place, std::move(entry));
}

// The request the material makes for its own texture sets: loaded at once, so a variant that
// is missing is known to be missing now.
Inv::RefBase FindTextureSet(const char* name)
{
    return Inv::RefBase(Inv::Warehouse::Instance().GetResource(name, TextureSetTypeInfo::Instance(),
                                                               Inv::Warehouse::kGetImmediate));
}
}  // namespace

void TextureSetAliasTable::AddSuffixRule(const char* replacement)
{
    m_rules.push_back({kSuffix, replacement != nullptr ? replacement : ""});
}

Inv::RefBase TextureSetAliasTable::Resolve(const Inv::RefBase& textureSet)
{
    if (!textureSet.IsValid())
    {
        return textureSet;
    }
    const char* name = textureSet.GetName();
    if (name == nullptr || *name == '\0')
    {
        return textureSet;
    }
    TryAddAlias(name);
    const auto found = std::lower_bound(m_aliases.begin(), m_aliases.end(), textureSet, SetLess);
    if (found != m_aliases.end() && found->first == textureSet)
    {
        return found->second;
    }
    return textureSet;
}

void TextureSetAliasTable::TryAddAlias(const char* name)
{
    const Dictionary::Key key = Dictionary::Instance().GetKey(name);
    const auto known = std::lower_bound(m_aliasNames.begin(), m_aliasNames.end(), key, NameKeyLess);
    if (known != m_aliasNames.end() && known->first == key)
    {
        return;
    }
    const std::string_view text(name);
    for (const SuffixRule& rule : m_rules)
    {
        const size_t length = rule.suffix.size();
        // The length test comes first because the subtraction is unsigned and would wrap for a
        // name shorter than the suffix.
        if (text.size() >= length &&
            base::EqualsNoCase(text.substr(text.size() - length), rule.suffix))
        {
            // "tank_TEM" has 8 characters and the suffix 4, so "tank" is kept, and the replacement
            // "_tem_red" makes "tank_tem_red".
            std::string candidate(text.substr(0, text.size() - length));
            candidate += rule.replacement;
            AddAlias(name, candidate);
            // The first match ends the search even when AddAlias recorded nothing.
            return;
        }
    }
}

bool TextureSetAliasTable::AddAlias(const char* sourceName, const std::string& candidateName)
{
    Inv::RefBase source = FindTextureSet(sourceName);
    Inv::RefBase candidate = FindTextureSet(candidateName.c_str());
    if (!source.IsValid() || source.IsDefault() || !candidate.IsValid() || candidate.IsDefault())
    {
        return false;
    }
    const Dictionary::Key sourceKey = Dictionary::Instance().GetKey(sourceName);
    const Dictionary::Key candidateKey = Dictionary::Instance().GetKey(candidateName);
    InsertSorted(m_aliases, source, {source, candidate}, SetLess);
    InsertSorted(m_aliasNames, sourceKey, {sourceKey, candidateKey}, NameKeyLess);
    return true;
}
}  // namespace ra
