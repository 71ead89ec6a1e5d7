// The application's chunks of a saved game read from memory: peeking with and without the
// campaign folder, a save with fewer or more slots than the current description, truncated
// chunks, and the held scripting-state copy that a second load replaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/game/src/app/appdata.h"
#include "game/game/src/app/gameinfo/gameinfo.h"

namespace
{
using Bytes = std::vector<uint8_t>;

GameInfo Description(size_t slots, int32_t firstId)
{
    GameInfo info;
    info.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
    info.SetPlayerCount(slots);
    for (size_t i = 0; i < slots; ++i)
    {
        info.ResetPlayer(i, GameInfo::LocalHuman);
        info.GetPlayer(i).playerId = firstId + static_cast<int32_t>(i);
    }
    return info;
}

template <typename Body>
Bytes Write(Body body)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(1024));
    {
        fs::Chunky chunky(stream);
        body(chunky);
    }
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Runs `body` over a reader of `bytes`; false when it threw a stream or chunk error.
template <typename Body>
bool Read(const Bytes& bytes, Body body)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    try
    {
        body(chunky);
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

// The application data of `saved`, with or without its "CAMP" folder.
Bytes AppChunks(const GameInfo& saved, bool withCampaign)
{
    return Write(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("APPD", AppData::kAppDataVersion);
            if (withCampaign)
            {
                chunky.WriteFolderChunk("CAMP", AppData::kAppDataVersion);
                chunky.WriteDataChunk("CAMS", AppData::kAppDataVersion);
                chunky.PopChunk();
                chunky.PopChunk();
            }
            chunky.WriteFolderChunk("GINF", AppData::kAppDataVersion);
            saved.Write(chunky);
            chunky.PopChunk();
            chunky.PopChunk();
        });
}

// An "APST" folder whose "VESK" holds one data chunk "DATA" with `text`.
Bytes ScriptState(const std::string& text)
{
    return Write(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("APST", AppData::kAppStateVersion);
            chunky.WriteFolderChunk("VESK", AppData::kScriptStateVersion);
            chunky.WriteDataChunk("DATA", 3, fs::Chunky::kAnyReader, "state");
            chunky.GetStream().WriteExact(text.data(), text.size());
            chunky.PopChunk();
            chunky.PopChunk();
            chunky.PopChunk();
        });
}

std::string HeldText(AppData& data)
{
    fs::Chunky* held = data.GetHeldState();
    if (held == nullptr)
    {
        return "<none>";
    }
    held->ReadFolderChunk("VESK", AppData::kScriptStateVersion);
    const fs::Chunky::ChunkHeader header = held->ReadDataChunk("DATA", 3);
    EXPECT_EQ(header.GetName(), "state");
    std::string text(header.GetSize(), '\0');
    held->GetStream().ReadExact(text.data(), text.size());
    held->PopChunk();
    held->PopChunk();
    return text;
}
}  // namespace

// Peeking copies the saved player ids for the slots both descriptions have, with or
// without the campaign folder, and never reads past either description's slots.
TEST(AppDataTest, PeekCopiesPlayerIdsOfTheSlotsBothHave)
{
    struct Case
    {
        size_t savedSlots;
        size_t currentSlots;
        bool withCampaign;
        std::vector<int32_t> expectedIds;
    };
    const Case cases[] = {
        {2, 2, true, {500, 501}},
        {2, 2, false, {500, 501}},
        {1, 3, true, {500, 11, 12}},  // fewer saved slots: the rest keep their ids
        {3, 1, false, {500}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.savedSlots << " saved, " << c.currentSlots
                                        << " current, campaign " << c.withCampaign);
        GameInfo saved = Description(c.savedSlots, 500);
        saved.SetGameType(GT_SINGLEPLAYER_CAMPAIGN);
        GameInfo current = Description(c.currentSlots, 10);
        AppData data(current);
        ASSERT_TRUE(Read(AppChunks(saved, c.withCampaign),
                         [&](fs::Chunky& chunky) { data.PeekAppData(chunky); }));
        EXPECT_EQ(current.GetGameType(), GT_SINGLEPLAYER_CAMPAIGN);
        std::vector<int32_t> ids;
        for (size_t i = 0; i < current.GetPlayerCount(); ++i)
        {
            ids.push_back(current.GetPlayer(i).playerId);
        }
        EXPECT_EQ(ids, c.expectedIds);
    }
}

// A save cut anywhere is refused with a chunk error and leaves the current description's
// slots as they were.
TEST(AppDataTest, TruncatedAppDataIsRefused)
{
    const Bytes whole = AppChunks(Description(2, 500), true);
    for (size_t size = 0; size < whole.size(); size += 7)
    {
        SCOPED_TRACE(size);
        GameInfo current = Description(2, 10);
        AppData data(current);
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(Read(cut, [&](fs::Chunky& chunky) { data.PeekAppData(chunky); }));
        ASSERT_EQ(current.GetPlayerCount(), 2u);
        EXPECT_EQ(current.GetPlayer(0).playerId, 10);
    }
}

// Each load keeps its own copy of the scripting state; the second replaces the first, a
// failed load keeps the earlier one, and a skipped load or a release holds nothing new.
TEST(AppDataTest, LoadAppStateHoldsOnlyTheLatestCopy)
{
    GameInfo current;
    AppData data(current);
    EXPECT_EQ(HeldText(data), "<none>");

    const std::string big(9000, 'x');  // more than one copying piece
    ASSERT_TRUE(
        Read(ScriptState("first"), [&](fs::Chunky& chunky) { data.LoadAppState(chunky, false); }));
    ASSERT_TRUE(
        Read(ScriptState(big), [&](fs::Chunky& chunky) { data.LoadAppState(chunky, false); }));
    EXPECT_EQ(HeldText(data), big);

    const Bytes second = ScriptState("second");
    ASSERT_TRUE(Read(second, [&](fs::Chunky& chunky) { data.LoadAppState(chunky, false); }));
    const Bytes cut(second.begin(), second.end() - 3);
    EXPECT_FALSE(Read(cut, [&](fs::Chunky& chunky) { data.LoadAppState(chunky, false); }));
    ASSERT_TRUE(
        Read(ScriptState("skipped"), [&](fs::Chunky& chunky) { data.LoadAppState(chunky, true); }));
    EXPECT_EQ(HeldText(data), "second");

    data.ReleaseHeldState();
    EXPECT_EQ(HeldText(data), "<none>");
}
