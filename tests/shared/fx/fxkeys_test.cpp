/*
 * Checks the names, enum values and dictionary keys that the effect classes share. The first three
 * tests read the manager key and the enum properties straight from their accessors, without
 * registering the effect classes. The last one registers them and compares the style and class
 * lists with the process-wide dictionary, then registers a second time to see that the keys stay
 * the same.
 */
#include "shared/fx/fxkeys.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "shared/fx/fxregistration.h"

namespace
{
TEST(FXKeys, TheManagerKeyIsTheEmptyOne)
{
    // The invalid key still has to give a real empty string, because EXPECT_STREQ tells a null
    // pointer from "".
    EXPECT_FALSE(fx::kManagerDcaKey.IsValid());
    EXPECT_STREQ(dca::GetString(fx::kManagerDcaKey), "");
}

TEST(FXKeys, SharedEnumPropertiesCarryTheirNamesAndValues)
{
    // Order matters here as well as spelling: the whole vector is compared below, so an added,
    // dropped or moved name fails.
    const std::vector<std::string> billboard = {"Horizontal", "Vertical", "BillBoard",
                                                "FakeBillboard"};
    const std::vector<std::string> address = {"Clamp", "Wrap"};
    struct Case
    {
        const FXEnumMetaProperty* property;
        const char* name;
        const std::vector<std::string>* values;
    };
    const Case cases[] = {
        {&fx::BillboardProperty(), "Billboard", &billboard},
        {&fx::UAddressModeProperty(0), "UAddressMode", &address},
        {&fx::UAddressModeProperty(1), "UAddressMode", &address},
        {&fx::UAddressModeProperty(2), "UAddressMode", &address},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.property->GetType(), FXMetaType::Enum) << c.name;
        EXPECT_STREQ(c.property->GetName(), c.name);
        EXPECT_EQ(c.property->GetNameKey(), Dictionary::Instance().GetKey(c.name));
        EXPECT_STREQ(c.property->GetHelp(), "");
        EXPECT_EQ(c.property->GetValueNames(), *c.values) << c.name;
    }
    // One property for each type that takes it, all alike; the same one on every call.
    EXPECT_NE(&fx::UAddressModeProperty(0), &fx::UAddressModeProperty(1));
    // Addresses are compared, not contents, since the properties are alike in name and values and
    // only identity tells them apart.
    EXPECT_NE(&fx::UAddressModeProperty(1), &fx::UAddressModeProperty(2));
    EXPECT_EQ(&fx::BillboardProperty(), &fx::BillboardProperty());
}

TEST(FXKeys, TheValueIndicesMatchTheNames)
{
    // The spellings "vertical" and "WRAP" differ from the listed names in case on purpose, so the
    // lookup has to ignore case.
    const struct
    {
        const FXEnumMetaProperty* property;
        const char* name;
        int32_t value;
    } cases[] = {
        {&fx::BillboardProperty(), "Horizontal",
         static_cast<int32_t>(fx::BillboardMode::Horizontal)},
        {&fx::BillboardProperty(), "vertical", static_cast<int32_t>(fx::BillboardMode::Vertical)},
        {&fx::BillboardProperty(), "BillBoard", static_cast<int32_t>(fx::BillboardMode::BillBoard)},
        {&fx::BillboardProperty(), "FakeBillboard",
         static_cast<int32_t>(fx::BillboardMode::FakeBillboard)},
        {&fx::UAddressModeProperty(0), "Clamp", static_cast<int32_t>(fx::UAddressMode::Clamp)},
        {&fx::UAddressModeProperty(2), "WRAP", static_cast<int32_t>(fx::UAddressMode::Wrap)},
    };
    for (const auto& c : cases)
    {
        // The result is a position in the name list: "vertical" matches the second billboard name,
        // index 1, and the enumerator cast to int32_t must equal that.
        EXPECT_EQ(FindEnumName(c.property->GetValueNames(), c.name), c.value) << c.name;
    }
    // An unknown name gives -1, even though this one ends like a listed name.
    EXPECT_EQ(FindEnumName(fx::BillboardProperty().GetValueNames(), "BestBillboard"), -1);
}

// Registering the effect classes interns the style names and the class names: each list holds
// its names in order, each name has its key, and the keys are the dictionary's own.
TEST(FXKeys, RegistrationInternsTheStyleAndClassNames)
{
    const std::array<const char*, 13> styles = {
        "STYLE_SPRAY",    "STYLE_RING",      "STYLE_BEAM",
        "STYLE_TRAIL",    "STYLE_COMBO",     "STYLE_LIGHT",
        "STYLE_MESH",     "STYLE_LENSFLARE", "STYLE_DISPLACEMENT",
        "STYLE_STREAMER", "SHADER",          "DISPLACEMENTSHADER",
        "RINGEXP"};
    // The two lists do not run in parallel: index 1 is "STYLE_RING" above but "FXBeamType" here,
    // so an index into one must not be used on the other.
    const std::array<const char*, 13> classes = {"root",
                                                 "FXBeamType",
                                                 "FXComboType",
                                                 "FXLightType",
                                                 "FXMeshType",
                                                 "FXRingType",
                                                 "FXSprayType",
                                                 "FXTrailType",
                                                 "FXLensFlareType",
                                                 "FXDisplacementType",
                                                 "FXStreamerType",
                                                 "FXShader",
                                                 "FXDisplacementShader"};
    Dictionary::Key found;
    // This has to come before RegisterFXClasses, and it needs a process in which no earlier test
    // has left the name interned.
    EXPECT_FALSE(Dictionary::Instance().FindKey("RINGEXP", found));  // not before start-up
    RegisterFXClasses();
    struct List
    {
        // The length 13 is part of each pointer type, so a list that grows or shrinks stops this
        // from compiling until the expected names follow.
        const std::array<const char*, 13>* expected;
        const std::array<const char*, 13>* names;
        const std::array<Dictionary::Key, 13>* keys;
    };
    for (const List& list : {List{&styles, &fx::kStyleNames, &fx::StyleNameKeys()},
                             List{&classes, &fx::kClassNames, &fx::ClassNameKeys()}})
    {
        for (size_t i = 0; i < list.expected->size(); ++i)
        {
            const char* name = (*list.expected)[i];
            EXPECT_STREQ((*list.names)[i], name) << i;
            // Stops the test on a failure, as the checks after it would otherwise compare against
            // the key found for the previous name.
            ASSERT_TRUE(Dictionary::Instance().FindKey(name, found)) << name;
            EXPECT_EQ((*list.keys)[i], found) << name;
            EXPECT_STREQ(Dictionary::Instance().GetString(found), name);
        }
    }
    // Registering again interns nothing new: the same keys.
    const std::array<Dictionary::Key, 13> before = fx::StyleNameKeys();
    // The keys saved above are a copy, so they keep the first registration's values whatever the
    // later calls write to the shared array.
    UnregisterFXClasses();
    RegisterFXClasses();
    // Interning once more on top of the registration must also leave every style key unchanged.
    fx::InternFXNames();
    EXPECT_EQ(fx::StyleNameKeys(), before);
    UnregisterFXClasses();
}
}  // namespace
