/*
 * Each property and key list here is a function-local static, built on first use and handed out by
 * reference, so callers share one object and need no particular start-up order.
 */
#include "shared/fx/fxkeys.h"

#include <array>

#include "engine/debug/fatal.h"

namespace fx
{
const FXEnumMetaProperty& BillboardProperty()
{
    static const FXEnumMetaProperty property{
        "Billboard", "", {"Horizontal", "Vertical", "BillBoard", "FakeBillboard"}};
    return property;
}

const FXEnumMetaProperty& UAddressModeProperty(size_t which)
{
    static const std::array<FXEnumMetaProperty, kUAddressModePropertyCount> properties{{
        {"UAddressMode", "", {"Clamp", "Wrap"}},
        {"UAddressMode", "", {"Clamp", "Wrap"}},
        {"UAddressMode", "", {"Clamp", "Wrap"}},
    }};
    // The index is unsigned, so a negative value passed in wraps to a huge one and is caught by
    // this test too.
    if (which >= properties.size())
    {
        dbFatalf("UAddressModeProperty: no property %zu", which);
    }
    return properties[which];
}

namespace
{
template <size_t N>
std::array<Dictionary::Key, N> Intern(const std::array<const char*, N>& names)
{
    // Keys keep the positions of the names, so index i in a key list matches index i in its name
    // list.
    std::array<Dictionary::Key, N> keys;
    for (size_t i = 0; i < N; ++i) keys[i] = Dictionary::Instance().GetKey(names[i]);
    return keys;
}
}  // namespace

const std::array<Dictionary::Key, kStyleNames.size()>& StyleNameKeys()
{
    static const std::array<Dictionary::Key, kStyleNames.size()> keys = Intern(kStyleNames);
    return keys;
}

const std::array<Dictionary::Key, kClassNames.size()>& ClassNameKeys()
{
    static const std::array<Dictionary::Key, kClassNames.size()> keys = Intern(kClassNames);
    return keys;
}

void InternFXNames()
{
    // The order matters only on the first call; the statics behind both functions make later calls
    // do nothing.
    StyleNameKeys();
    ClassNameKeys();
}
}  // namespace fx
