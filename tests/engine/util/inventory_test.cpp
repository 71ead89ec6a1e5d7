/*
 * Exercises the resource store, in which a warehouse keeps one record per name and kind, a kind
 * object loads the data, and counted references decide what a flush may destroy. The kinds defined
 * here log each call and count destroyed textures, so the tests can tell what was loaded, when,
 * and how often. The warehouse works with the kinds by reference, so a kind has to outlive the
 * resources made under it. The last test uses the process-wide warehouse and must shut it down
 * before its own kind goes out of scope.
 */
#include "engine/util/resource/inventory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"

namespace
{
class Texture : public Inv::NamedResource
{
public:
    // The counter belongs to the caller and must outlive the texture, whose destructor adds to it.
    explicit Texture(int* destroyed, const char* name = "")
        : NamedResource(name), m_destroyed(destroyed)
    {
    }
    ~Texture() override { ++*m_destroyed; }

    Inv::RefBase dependency;  // a resource this one holds on to

private:
    int* m_destroyed;
};

// A kind steered by its public fields: a test sets the flags and the missing names, then reads
// back the names passed in, in call order.
class TextureTypeInfo : public Inv::ResourceTypeInfo
{
public:
    uint32_t GetTypeId() const override { return 13; }
    bool CanDeferLoading() const override { return deferrable; }
    Inv::NamedResource* GetDefaultResource(const char* name) override
    {
        // The prefix lets a test tell a default from a normally loaded texture by its name.
        return hasDefault ? new Texture(&destroyed, (std::string("default for ") + name).c_str())
                          : nullptr;
    }
    void PrepareToLoad(const char* name) override { prepared.push_back(name); }
    Inv::NamedResource* LoadResource(const char* name) override
    {
        loaded.push_back(name);
        // The texture is created without a name; its data must still answer with the requested
        // name once the warehouse has taken it over.
        return missing.count(name) ? nullptr : new Texture(&destroyed);
    }
    void PostLoad(Inv::NamedResource*) override { ++postLoads; }

    bool deferrable = false;
    bool hasDefault = false;
    std::set<std::string> missing;
    std::vector<std::string> prepared;
    std::vector<std::string> loaded;
    int postLoads = 0;
    int destroyed = 0;
};

// Loads like its base but under another type id, for tests in which two kinds must be kept apart.
class OtherTypeInfo : public TextureTypeInfo
{
public:
    uint32_t GetTypeId() const override { return 9; }
};

TEST(InventoryTest, ReferencesKeepResourcesThroughFlushes)
{
    TextureTypeInfo type;
    Inv::Warehouse warehouse;  // after the kinds: destroyed before them
    Inv::RefBase first(warehouse.GetResource("Data:Art/Ui/Icon", type));
    ASSERT_TRUE(first.IsValid());
    ASSERT_NE(first.GetResourceData(), nullptr);
    EXPECT_STREQ(first.GetName(), "Data:Art/Ui/Icon");
    EXPECT_STREQ(first.GetResourceData()->GetName(), "Data:Art/Ui/Icon");
    // The link runs both ways: the record leads to the data and the data back to its record.
    EXPECT_EQ(first.GetResourceData()->GetResource(), first.GetResource());
    EXPECT_FALSE(first.IsShared());

    // Another spelling of the same name shares the record: one load.
    Inv::RefBase second;
    // Letter case and the direction of the slashes make no difference to the lookup.
    second.SetResource(warehouse.GetResource("data:art\\ui\\icon", type));
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first.IsShared());
    EXPECT_EQ(type.loaded.size(), 1u);
    EXPECT_EQ(type.postLoads, 1);
    {
        // The copy raises the count from 2 to 3. The move hands that reference on, so the count
        // stays at 3, and the end of the block brings it back to 2.
        Inv::RefBase copy = first;
        EXPECT_EQ(first.GetResource()->GetRefCount(), 3);
        Inv::RefBase moved = std::move(copy);
        EXPECT_EQ(first.GetResource()->GetRefCount(), 3);
    }
    EXPECT_EQ(first.GetResource()->GetRefCount(), 2);

    // An unreferenced resource goes at the next flush; referenced ones stay.
    warehouse.GetResource("unreferenced", type);
    EXPECT_EQ(warehouse.Flush(), 1u);
    EXPECT_EQ(type.destroyed, 1);
    // second still holds the record, so the following flush finds nothing to destroy.
    first.Release();
    EXPECT_EQ(warehouse.Flush(), 0u);
    second.Release();
    EXPECT_EQ(warehouse.Flush(), 1u);
    EXPECT_EQ(type.destroyed, 2);
    EXPECT_EQ(warehouse.GetResourceCount(), 0u);

    // After the flush the name loads again.
    Inv::RefBase again(warehouse.GetResource("Data:Art/Ui/Icon", type));
    // The icon, the unreferenced one, and the icon again after its record was flushed.
    EXPECT_EQ(type.loaded.size(), 3u);
}

TEST(InventoryTest, FlushFollowsReleasedDependencies)
{
    TextureTypeInfo textures;
    OtherTypeInfo models;
    Inv::Warehouse warehouse;  // after the kinds: destroyed before them
    // These plain pointers hold no reference; they are good only until a flush destroys the
    // record.
    Inv::Resource* texture = warehouse.GetResource("tex", textures);
    Inv::Resource* model = warehouse.GetResource("model", models);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(model, nullptr);
    // From here on the texture is kept alive only by the model's data.
    static_cast<Texture*>(model->GetData())->dependency.SetResource(texture);

    // Only the flush of the model's kind: the texture it held is not destroyed with it.
    EXPECT_EQ(warehouse.Flush(models), 1u);
    // Destroying the model dropped its reference, so the texture is down to 0 and open to the next
    // flush.
    EXPECT_EQ(texture->GetRefCount(), 0);
    EXPECT_EQ(warehouse.Flush(), 1u);

    // A full flush takes both in one call.
    texture = warehouse.GetResource("tex", textures);
    model = warehouse.GetResource("model", models);
    static_cast<Texture*>(model->GetData())->dependency.SetResource(texture);
    // The texture becomes unreferenced only while this flush destroys the model, so the flush has
    // to look again after a destruction; a single pass that met the texture first would return 1.
    EXPECT_EQ(warehouse.Flush(), 2u);
    EXPECT_EQ(textures.destroyed + models.destroyed, 4);
}

TEST(InventoryTest, DeferredRequestsWaitForLoadResources)
{
    TextureTypeInfo type;
    type.deferrable = true;
    Inv::Warehouse warehouse;  // after the kinds: destroyed before them
    // Asks for deferral outright, while b and c use the default mode and wait because their kind
    // allows it.
    Inv::RefBase a(warehouse.GetResource("a", type, Inv::Warehouse::kGetDeferred));
    Inv::RefBase b(warehouse.GetResource("b", type));
    Inv::RefBase c(warehouse.GetResource("c", type));
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.GetResourceData(), nullptr);
    EXPECT_EQ(a.GetResource()->GetState(), Inv::Resource::State::kPending);
    // PrepareToLoad runs at the time of the request and in request order, well before any load.
    EXPECT_EQ(type.prepared, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(type.loaded.empty());

    // The argument limits how many are loaded, and the oldest request goes first.
    EXPECT_EQ(warehouse.LoadPending(1), 1u);
    EXPECT_NE(a.GetResourceData(), nullptr);
    EXPECT_EQ(b.GetResourceData(), nullptr);

    // An immediate request loads a pending resource at once.
    EXPECT_EQ(warehouse.GetResource("c", type, Inv::Warehouse::kGetImmediate), c.GetResource());
    EXPECT_NE(c.GetResourceData(), nullptr);
    // c left the queue when it was loaded out of turn, so only b is waiting.
    EXPECT_EQ(warehouse.GetPendingCount(), 1u);

    // Dropping the queue does not load anything: the reference to b stays without data.
    warehouse.AbortPending();
    EXPECT_EQ(warehouse.LoadPending(100), 0u);
    EXPECT_EQ(b.GetResourceData(), nullptr);
    EXPECT_EQ(type.loaded, (std::vector<std::string>{"a", "c"}));

    // With deferred loading off every request loads at once.
    warehouse.SetDeferredLoading(false);
    Inv::RefBase d(warehouse.GetResource("d", type));
    EXPECT_NE(d.GetResourceData(), nullptr);
}

TEST(InventoryTest, FailedLoadsUseTheDefaultOrGiveNothing)
{
    TextureTypeInfo type;
    type.missing = {"gone"};
    Inv::Warehouse warehouse;  // after the kinds: destroyed before them
    EXPECT_EQ(warehouse.GetResource("gone", type), nullptr);
    EXPECT_EQ(warehouse.GetResource("gone", type), nullptr);
    EXPECT_EQ(type.loaded.size(), 1u);  // not tried again until a flush
    EXPECT_EQ(warehouse.GetResource("", type), nullptr);
    EXPECT_EQ(warehouse.GetResource(nullptr, type), nullptr);
    Inv::RefBase none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_STREQ(none.GetName(), "");

    // A flush also forgets failed names, which lets "gone" be tried again, this time with a
    // default to fall back on.
    warehouse.Flush();
    type.hasDefault = true;
    Inv::Ref<Texture> fallback(warehouse.GetResource("gone", type));
    ASSERT_NE(fallback.Get(), nullptr);
    EXPECT_STREQ(fallback->GetName(), "default for gone");
    // The first failure and the retry after the flush; the second request and those with an empty
    // or null name never reached the loader.
    EXPECT_EQ(type.loaded.size(), 2u);
    EXPECT_TRUE(fallback.IsDefault());
    EXPECT_FALSE(Inv::RefBase(warehouse.GetResource("here", type)).IsDefault());
    EXPECT_FALSE(none.IsDefault());
}

TEST(InventoryTest, ResourcesMadeElsewhere)
{
    TextureTypeInfo fonts;
    OtherTypeInfo fragments;
    int destroyed = 0;
    Inv::Warehouse warehouse;  // after the kinds: destroyed before them

    auto* typeface = new Texture(&destroyed, "DebugFixedFont");
    // On success the warehouse owns the texture and will delete it. No reference is kept here, so
    // the first flush below takes it.
    Inv::Resource* added = warehouse.AddResource(typeface, fonts);
    ASSERT_NE(added, nullptr);
    Inv::Resource* found = nullptr;
    EXPECT_TRUE(warehouse.FindNamedResource(found, "debugfixedfont", fonts));
    EXPECT_EQ(found, added);
    // The same name under another kind is a different entry.
    EXPECT_FALSE(warehouse.FindNamedResource(found, "DebugFixedFont", fragments));
    EXPECT_FALSE(warehouse.FindNamedResource(found, "Unknown", fonts));
    // Looking up by name never starts a load, not even for an unknown name.
    EXPECT_TRUE(fonts.loaded.empty());

    // The first of a name wins; the second stays the caller's.
    Texture duplicate(&destroyed, "DebugFixedFont");
    EXPECT_EQ(warehouse.AddResource(&duplicate, fonts), nullptr);
    EXPECT_EQ(duplicate.GetResource(), nullptr);

    // Hidden resources are not found by name.
    auto* hidden = new Texture(&destroyed, "water");
    // With no way to find it by name, this reference is what keeps the hidden texture through the
    // first flush.
    Inv::RefBase hiddenRef(warehouse.AddHiddenResource(hidden, fonts));
    EXPECT_TRUE(hiddenRef.GetResource()->IsHidden());
    EXPECT_FALSE(warehouse.FindNamedResource(found, "water", fonts));

    // A resource made by a loader gets its kind after the fact.
    auto* fragment = new Texture(&destroyed, "page0");
    // The texture has no record yet, so one is made for it under the given kind.
    Inv::Resource* tagged = warehouse.SetResourceType(fragment, fragments);
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->GetTypeInfo(), &fragments);
    Inv::RefBase fragmentRef(tagged);
    EXPECT_EQ(warehouse.Flush(), 1u);  // the typeface
    EXPECT_EQ(destroyed, 1);
    hiddenRef.Release();
    fragmentRef.Release();
    // Now a record exists, so the same one comes back with only its kind changed. Its count is 0,
    // but it stays valid until a flush.
    EXPECT_EQ(warehouse.SetResourceType(tagged->GetData(), fonts), tagged);
    EXPECT_EQ(tagged->GetTypeInfo(), &fonts);
    // The hidden texture and the fragment, which counts as a font since the line above.
    EXPECT_EQ(warehouse.Flush(fonts), 2u);
    EXPECT_EQ(destroyed, 3);
}

TEST(InventoryTest, TheProcessWideInventory)
{
    TextureTypeInfo type;
    type.deferrable = true;
    // Both this switch and the kind allow deferral, so the requests below wait for LoadResources.
    Inv::Inventory::Setup(true);
    EXPECT_TRUE(Inv::Inventory::IsSetup());
    Inv::RefBase a(Inv::Warehouse::Instance().GetResource("InventoryTest_a", type));
    // The result is not held, so this one will be loaded and then taken by the flush.
    Inv::Warehouse::Instance().GetResource("InventoryTest_b", type);
    EXPECT_EQ(Inv::Inventory::LoadResources(100), 2u);
    EXPECT_EQ(Inv::Inventory::LoadResources(100), 0u);
    Inv::Warehouse::Instance().GetResource("InventoryTest_c", type);
    Inv::Inventory::AbortLoadResources();
    EXPECT_EQ(Inv::Inventory::LoadResources(100), 0u);

    int destroyed = 0;
    auto* fragment = new Texture(&destroyed, "InventoryTest_fragment");
    Inv::RefBase fragmentRef(Inv::Inventory::UpdateResourceTypeInfo(fragment, type));
    ASSERT_TRUE(fragmentRef.IsValid());
    Inv::Inventory::Flush();  // b and the never-loaded c
    // Only b: c was dropped from the queue before it had any data to destroy.
    EXPECT_EQ(type.destroyed, 1);
    EXPECT_EQ(Inv::Warehouse::Instance().GetResourceCount(), 2u);

    a.Release();
    fragmentRef.Release();
    // Has to happen before the end of the test, since the process-wide warehouse lives on while
    // the kind is a local variable.
    Inv::Inventory::Shutdown();
    EXPECT_FALSE(Inv::Inventory::IsSetup());
    // b from the flush and a from the shutdown; the fragment adds to its own counter.
    EXPECT_EQ(type.destroyed, 2);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Inv::Warehouse::Instance().GetResourceCount(), 0u);
}
}  // namespace
