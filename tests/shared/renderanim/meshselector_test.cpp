// The mesh selector: binding entries to the sub-meshes they name (directly or through the
// sub-mesh's owning group) and the index checks of its accessors.
#include "shared/renderanim/meshselector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "shared/renderanim/mesh.h"

namespace
{
Dictionary::Key Key(const char* text)
{
    // Lookup goes through the shared dictionary instance, so equal text given to two calls is
    // looked up in the same place.
    return Dictionary::Instance().GetKey(text);
}

// Sub-meshes by (name, owner); an empty owner is none.
class FakeMesh : public ra::Mesh
{
public:
    explicit FakeMesh(std::vector<std::pair<std::string, std::string>> parts)
        : ra::Mesh("fake"), m_parts(std::move(parts))
    {
    }
    uint32_t GetSubMeshCount() const override { return static_cast<uint32_t>(m_parts.size()); }
    const char* GetSubMeshName(uint32_t index) const override
    {
        // at() throws on an index past the last part, so a stray index fails the test instead of
        // reading past the vector. The returned pointer stays valid while the mesh lives, since
        // m_parts never changes after construction.
        return m_parts.at(index).first.c_str();
    }
    // The owner-name argument is ignored. A part with no owner gives "", never null.
    const char* GetSubMeshOwnerName(uint32_t index, const char* /*ownerName*/) const override
    {
        return m_parts.at(index).second.c_str();
    }

private:
    std::vector<std::pair<std::string, std::string>> m_parts;
};

ra::MeshSelectorEntry Entry(const char* name, std::vector<Dictionary::Key> meshNames)
{
    ra::MeshSelectorEntry entry;
    entry.name = Key(name);
    entry.meshNames = std::move(meshNames);
    // No mesh in these tests has 100 sub-meshes, so a 99 that survives a bind can't pass for a
    // real result.
    entry.subMeshIndices = {99};  // binding replaces what was there
    return entry;
}

TEST(MeshSelector, BindsEachEntryToTheSubMeshesItNamesOnceInOrder)
{
    // Indices follow this order: hull 0, rifle 1, scope 2, flag 3. Rifle and scope share the owner
    // "arms".
    FakeMesh mesh({{"hull", "body"}, {"rifle", "arms"}, {"scope", "arms"}, {"flag", ""}});
    ra::MeshSelector selector;
    // A group with one of its own sub-meshes, a single sub-mesh, an unknown name, nothing.
    selector.entries = {Entry("armed", {Key("scope"), Key("arms")}), Entry("plain", {Key("hull")}),
                        Entry("lost", {Key("nowhere")}), Entry("empty", {})};
    dca::ConditionTable table;
    table.Add(0, {});
    // The selector holds only the table's address, so the table must stay alive through the binds
    // below.
    selector.conditionTable = &table;
    ra::BindToMesh(selector, &mesh);
    EXPECT_EQ(selector.mesh, &mesh);
    EXPECT_FALSE(table.NeedsRefresh());
    // "armed" names scope (2) and then arms (1 and 2). The expected {1, 2} lists scope once and
    // follows mesh order, not the order of the names. "lost" and "empty" must end with their 99
    // removed.
    const std::vector<std::vector<uint32_t>> expected = {{1, 2}, {0}, {}, {}};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(selector.entries[i].subMeshIndices, expected[i]) << i;
    }

    // A mesh of no sub-meshes, and no mesh, leave every list empty.
    FakeMesh none({});
    // The selector is reused on purpose: its first two entries still hold {1, 2} and {0}, which
    // this bind has to clear.
    ra::BindToMesh(selector, &none);
    for (const ra::MeshSelectorEntry& entry : selector.entries)
    {
        EXPECT_TRUE(entry.subMeshIndices.empty());
    }
    ra::BindToMesh(selector, nullptr);
    EXPECT_EQ(selector.mesh, nullptr);
}

TEST(MeshSelector, AnIndexAtOrPastTheCountIsFatal)
{
    ra::MeshSelector selector;
    selector.entries = {Entry("a", {}), Entry("b", {}), Entry("c", {})};
    // With three entries, 2 is the last valid index. The size matches the empty meshNames of "c",
    // not its subMeshIndices, which still hold 99 because nothing has been bound.
    EXPECT_EQ(ra::GetSelectorMeshArray(2, selector).size(), 0u);
    // While this object is in scope a fatal error arrives as a FatalException, which the loop
    // below catches, so it must outlive the loop.
    dbFatal::ScopedThrowingHandler fatal;
    struct Case
    {
        const char* message;
        std::function<void()> call;
    };
    // The brackets hold index/count. Both overloads of each accessor are covered, with 3 at the
    // count and 4 past it.
    const Case cases[] = {
        {"Invalid index for GetSelectorMeshArray [3/3]",
         [&] { ra::GetSelectorMeshArray(3, selector); }},
        {"Invalid index for GetSelectorMeshArray [3/3]",
         [&] { ra::GetSelectorMeshArray(3, selector.entries); }},
        {"Invalid index for GetSelectorConditionBP [4/3]",
         [&] { ra::GetSelectorConditionBP(4, selector); }},
        {"Invalid index for GetSelectorConditionBP [3/3]",
         [&] { ra::GetSelectorConditionBP(3, selector.entries); }},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.call();
            // Reached only when the call returns normally. The failure is non-fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << c.message;
        }
        catch (const dbFatal::FatalException& error)
        {
            // A substring match lets the error text carry more than the message.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}
}  // namespace
