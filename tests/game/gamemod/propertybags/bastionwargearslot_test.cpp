// The survival-mode hero's wargear slot: save -> load -> save, older and newer versions, names
// that are no wargear, short input and the sync-check entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bastionwargearslot.h"

namespace
{
std::vector<uint8_t> Bytes(const fs::RamStream& stream)
{
    const uint8_t* data = stream.GetBuffer();
    return std::vector<uint8_t>(data, data + stream.GetBufferLength());
}

// The bytes of a slot as an older or tampered writer put them.
std::vector<uint8_t> Written(uint32_t version, const std::string& name,
                             const std::vector<uint8_t>& tail)
{
    fs::RamStream stream;
    stream.Open(64);
    fs::ByteStreamAdapter out(stream);
    out.WriteUInt32(version);
    out.WriteString(name);
    for (const uint8_t byte : tail)
    {
        out.WriteUInt8(byte);
    }
    return Bytes(stream);
}

void LoadFrom(const std::vector<uint8_t>& bytes, BastionWargearSlot& slot)
{
    fs::RamStream stream;
    stream.Open(bytes.size());
    stream.Write(bytes.data(), bytes.size());
    stream.Seek(0);
    fs::ByteStreamAdapter in(stream);
    slot.Load(in);
}

TEST(BastionWargearSlot, SavesLoadsAndChecksWhatItNames)
{
    testsupport::BlueprintFolder folder;
    folder.Write("wargear/wargear/charm.attr", "wargear = {}");
    folder.Write("squad_name_sets/names.attr", "squad_name_bag = {}");
    folder.Load();  // the folder holds no tuning file; the groups are there all the same
    const PropertyBagGroup* charm =
        PropertyBagGroupManager::Instance()->GetGroup("wargear\\wargear\\charm");
    ASSERT_NE(charm, nullptr);

    // save -> load -> save gives the same bytes.
    BastionWargearSlot saved;
    saved.m_PBG = charm;
    saved.m_IsNew = true;
    fs::RamStream first;
    first.Open(64);
    fs::ByteStreamAdapter firstOut(first);
    saved.Save(firstOut);
    BastionWargearSlot loaded;
    LoadFrom(Bytes(first), loaded);
    EXPECT_EQ(loaded.m_PBG, charm);
    EXPECT_TRUE(loaded.m_IsNew);
    EXPECT_FALSE(loaded.IsDefault());
    fs::RamStream second;
    second.Open(64);
    fs::ByteStreamAdapter secondOut(second);
    loaded.Save(secondOut);
    EXPECT_EQ(Bytes(second), Bytes(first));

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool holdsCharm;
        bool isNew;
        bool isDefault;
    };
    const Case cases[] = {
        // A version-1 slot has no flags: the slot keeps its own (new, default).
        {"version 1", Written(1, "wargear\\wargear\\charm", {}), true, true, true},
        {"not wargear", Written(2, "squad_name_sets\\names", {0, 1}), false, false, true},
        {"missing", Written(2, "wargear\\wargear\\gone", {1, 0}), false, true, false},
        {"empty name", Written(2, "", {1, 1}), false, true, true},
    };
    for (const Case& c : cases)
    {
        BastionWargearSlot slot;
        slot.m_IsNew = true;
        slot.m_IsDefault = true;
        LoadFrom(c.bytes, slot);
        EXPECT_EQ(slot.m_PBG == charm, c.holdsCharm) << c.what;
        EXPECT_EQ(slot.m_PBG != nullptr, c.holdsCharm) << c.what;
        EXPECT_EQ(slot.m_IsNew, c.isNew) << c.what;
        EXPECT_EQ(slot.m_IsDefault, c.isDefault) << c.what;
    }

    // Short input and an unknown version throw and leave the slot as it was.
    const std::vector<uint8_t> full = Written(2, "wargear\\wargear\\charm", {1, 1});
    for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>(full.begin(), full.end() - 1),
                                            std::vector<uint8_t>(full.begin(), full.begin() + 6),
                                            Written(3, "wargear\\wargear\\charm", {1, 1})})
    {
        BastionWargearSlot slot;
        EXPECT_THROW(LoadFrom(bad, slot), fs::ByteStream::Exception);
        EXPECT_EQ(slot.m_PBG, nullptr);
        EXPECT_FALSE(slot.m_IsNew || slot.m_IsDefault);
    }

    BastionWargearSlot empty;
    CRCBlock block;
    empty.AddToSyncToken(block);
    size_t entries = 0;
    for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        ++entries;
    }
    EXPECT_EQ(entries, 4u);
    EXPECT_EQ(static_cast<const commentCRCEntry*>(block.GetEntryList().GetFirst())->GetText(),
              "NULL");
    CRCBlock held;
    loaded.AddToSyncToken(held);
    EXPECT_NE(held.GetCRCValue(), block.GetCRCValue());
}
}  // namespace
