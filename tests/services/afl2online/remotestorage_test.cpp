/*
 * Plays two users, alice and bob, against an online service started inside the test process, and
 * checks which files it stores, refuses and keeps apart. Each step is a blocking call over a
 * loopback socket: the fixture logs both clients in, its helpers reduce an answer to a result
 * code, and the tests compare those codes. Every test has its own fixture, but the steps within
 * one test build on each other, since a file written early is later read, deleted or counted
 * against the quota. Reordering them changes the expected results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "services/afl2online/inprocessservice.h"
#include "services/afl2online/rawclient.h"

namespace
{
using namespace onlinetest;

class OnlineRemoteStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_service.Start(error)) << error;
        for (RawClient* client : {&m_alice, &m_bob})
        {
            ASSERT_TRUE(client->Connect(m_service.Port()));
        }
        ASSERT_EQ(m_alice.Login("alice")->result, CallResult::OK);
        ASSERT_EQ(m_bob.Login("bob")->result, CallResult::OK);
    }
    // Sends the whole file as one chunk, at offset 0 with the last flag set, so the write
    // completes in this call. No answer counts as Refused, so a case expecting OK or Missing fails
    // instead of reading an empty optional.
    static FileResult Write(RawClient& client, const std::string& name, const std::string& bytes)
    {
        const auto answer =
            client.Call<FileAnswer>(FrameKind::FileWrite, FileWriteRequest{name, 0, true, bytes});
        return answer ? answer->result : FileResult::Refused;
    }
    // Asks for at most one chunk from the start, which is enough for small files; a longer one
    // needs the loop of the chunk test.
    static FileReadAnswer Read(RawClient& client, const std::string& name)
    {
        const auto answer = client.Call<FileReadAnswer>(
            FrameKind::FileRead,
            FileReadRequest{name, 0, static_cast<uint32_t>(kMaxFileChunkBytes)});
        return answer.value_or(FileReadAnswer{FileResult::Refused, 0, "no answer"});
    }
    static FileResult Stat(RawClient& client, const std::string& name)
    {
        const auto answer = client.Call<FileStatAnswer>(FrameKind::FileStat, FileNameRequest{name});
        return answer ? answer->result : FileResult::Refused;
    }
    static FileResult Delete(RawClient& client, const std::string& name)
    {
        const auto answer = client.Call<FileAnswer>(FrameKind::FileDelete, FileNameRequest{name});
        return answer ? answer->result : FileResult::Refused;
    }

    // Declared before the clients so that it is destroyed after them: their sockets close while
    // the service still exists.
    InProcessService m_service;
    RawClient m_alice;
    RawClient m_bob;
};

TEST_F(OnlineRemoteStorageTest, NamesSizesAndOwners)
{
    const std::string tooLong(kMaxFileNameBytes + 1, 'n');
    const std::string longest(kMaxFileNameBytes, 'n');
    struct Case
    {
        const char* name;
        // Held as a function so that the call runs in the loop below, in table order, and not
        // while the table is built.
        std::function<FileResult()> run;
        FileResult result;
    };
    // Lower-casing reaches past ASCII: the name is written with the UTF-8 bytes C3 84 and found
    // under C3 A4, the small form of the same letter. The calls for bob come while alice's file
    // still exists, so Missing there means separate owners, not a deleted file.
    const Case cases[] = {
        {"a zero-size file is written", [&] { return Write(m_alice, "empty.dat", ""); },
         FileResult::OK},
        {"a missing file is not read", [&] { return Read(m_alice, "missing.dat").result; },
         FileResult::Missing},
        {"a missing file is not deleted", [&] { return Delete(m_alice, "missing.dat"); },
         FileResult::Missing},
        {"capitals are written", [&] { return Write(m_alice, "Saves/Camp\xC3\x84ign.SAV", "abc"); },
         FileResult::OK},
        {"and read lower-cased", [&] { return Read(m_alice, "saves/camp\xC3\xA4ign.sav").result; },
         FileResult::OK},
        {"another user's file is not there",
         [&] { return Read(m_bob, "saves/camp\xC3\xA4ign.sav").result; }, FileResult::Missing},
        {"nor deleted", [&] { return Delete(m_bob, "Saves/Camp\xC3\x84ign.SAV"); },
         FileResult::Missing},
        {"deleted in other capitals", [&] { return Delete(m_alice, "SAVES/CAMP\xC3\x84IGN.sav"); },
         FileResult::OK},
        {"then gone", [&] { return Stat(m_alice, "saves/camp\xC3\xA4ign.sav"); },
         FileResult::Missing},
        {"260 bytes of name", [&] { return Write(m_alice, longest, "x"); }, FileResult::OK},
        {"261: write", [&] { return Write(m_alice, tooLong, "x"); }, FileResult::Refused},
        {"261: read", [&] { return Read(m_alice, tooLong).result; }, FileResult::Refused},
        {"261: stat", [&] { return Stat(m_alice, tooLong); }, FileResult::Refused},
        {"261: delete", [&] { return Delete(m_alice, tooLong); }, FileResult::Refused},
        {"not UTF-8", [&] { return Write(m_alice, "bad\xFF", "x"); }, FileResult::Refused},
        {"an empty name", [&] { return Write(m_alice, "", "x"); }, FileResult::Refused},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.run(), c.result) << c.name;
    }
    const FileReadAnswer empty = Read(m_alice, "EMPTY.dat");
    EXPECT_EQ(empty.result, FileResult::OK);
    EXPECT_EQ(empty.size, 0u);
    EXPECT_TRUE(empty.bytes.empty());

    const auto list = m_alice.Call<FileListAnswer>(FrameKind::FileList, FileListRequest{});
    ASSERT_TRUE(list.has_value());
    // Two files remain: the one under Saves was deleted above, and the refused writes added
    // nothing.
    ASSERT_EQ(list->files.size(), 2u);
    EXPECT_EQ(list->files[0].name, "empty.dat");
    EXPECT_EQ(list->files[0].time, 1'800'000'000);
    EXPECT_EQ(list->files[1].name, longest);
    const auto none = m_bob.Call<FileListAnswer>(FrameKind::FileList, FileListRequest{});
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->files.empty());
}

TEST_F(OnlineRemoteStorageTest, ChunksOfAMebibyteFileAndTheQuota)
{
    // A 1 MiB file up in 128 KiB chunks and back.
    std::string file(kMaxFileBytes, '\0');
    // The byte keeps bits 5 to 12 of the product, so neighbours differ and the pattern repeats
    // after 8192 bytes. At i = 1 it is 7919 >> 5 = 247; at i = 2 it is 494, cut to 238.
    for (size_t i = 0; i < file.size(); ++i)
    {
        file[i] = static_cast<char>((i * 7919) >> 5);
    }
    for (size_t offset = 0; offset < file.size(); offset += kMaxFileChunkBytes)
    {
        // True for the eighth chunk alone, where 917504 + 131072 reaches 1048576.
        const bool last = offset + kMaxFileChunkBytes >= file.size();
        const FileWriteRequest chunk{"Big.bin", static_cast<uint32_t>(offset), last,
                                     file.substr(offset, kMaxFileChunkBytes)};
        const auto answer = m_alice.Call<FileAnswer>(FrameKind::FileWrite, chunk);
        ASSERT_TRUE(answer.has_value()) << offset;
        ASSERT_EQ(answer->result, FileResult::OK) << offset;
        // Nothing is stored before the last chunk.
        EXPECT_EQ(Stat(m_alice, "big.bin"), last ? FileResult::OK : FileResult::Missing) << offset;
    }
    std::string read;
    // The bytes received so far give the next offset. An empty answer has to end the test, or the
    // loop would ask for the same offset forever.
    while (read.size() < file.size())
    {
        const auto answer = m_alice.Call<FileReadAnswer>(
            FrameKind::FileRead, FileReadRequest{"big.bin", static_cast<uint32_t>(read.size()),
                                                 static_cast<uint32_t>(kMaxFileChunkBytes)});
        ASSERT_TRUE(answer && answer->result == FileResult::OK);
        ASSERT_EQ(answer->size, kMaxFileBytes);
        ASSERT_FALSE(answer->bytes.empty());
        read += answer->bytes;
    }
    EXPECT_TRUE(read == file);

    struct Case
    {
        const char* name;
        std::vector<FileWriteRequest> chunks;
        FileResult last;
    };
    const std::string chunk(kMaxFileChunkBytes, 'c');
    // A file of `size` bytes in chunks of 128 KiB.
    const auto chunks = [](const std::string& name, size_t size)
    {
        std::vector<FileWriteRequest> requests;
        for (size_t offset = 0; offset < size; offset += kMaxFileChunkBytes)
        {
            // For 600 KiB, 614400 bytes, this gives four full chunks and a fifth of 90112, which
            // alone is marked last.
            const size_t length = std::min(kMaxFileChunkBytes, size - offset);
            requests.push_back({name, static_cast<uint32_t>(offset), offset + length == size,
                                std::string(length, 'q')});
        }
        return requests;
    };
    // The quota cases rely on big.bin from above: 1048576 + 614400 is over 1572864, while 1048576
    // + 512000 = 1560576 fits. The last case then swaps the 1 MiB file for 5 bytes.
    const Case cases[] = {
        {"a chunk out of order", {{"x", 0, false, "ab"}, {"x", 3, true, "c"}}, FileResult::Refused},
        {"a chunk without a start", {{"y", 5, true, "c"}}, FileResult::Refused},
        {"past 1 MiB",
         {{"z", 0, false, chunk},
          {"z", 131072, false, chunk},
          {"z", 262144, false, chunk},
          {"z", 393216, false, chunk},
          {"z", 524288, false, chunk},
          {"z", 655360, false, chunk},
          {"z", 786432, false, chunk},
          {"z", 917504, false, chunk},
          {"z", 1048576, true, "!"}},
         FileResult::Refused},
        // The quota is 1.5 MiB: 1 MiB is used.
        {"over the quota", chunks("q", 600 * 1024), FileResult::QuotaExceeded},
        {"within it", chunks("q", 500 * 1024), FileResult::OK},
        {"replacing a file counts its new size only",
         {{"big.bin", 0, true, "small"}},
         FileResult::OK},
    };
    for (const Case& c : cases)
    {
        FileResult result = FileResult::OK;
        for (const FileWriteRequest& request : c.chunks)
        {
            const auto answer = m_alice.Call<FileAnswer>(FrameKind::FileWrite, request);
            ASSERT_TRUE(answer.has_value()) << c.name;
            // Each answer overwrites the one before, so only the final chunk's code is compared.
            result = answer->result;
        }
        EXPECT_EQ(result, c.last) << c.name;
    }
    EXPECT_EQ(Stat(m_alice, "z"), FileResult::Missing);
    const auto quota = m_alice.Call<GetQuotaAnswer>(FrameKind::GetQuota, GetQuotaRequest{});
    ASSERT_TRUE(quota.has_value());
    EXPECT_EQ(quota->total, 1572864u);
    // Only "q" and the new big.bin count: 1572864 - 512000 - 5 = 1060859.
    EXPECT_EQ(quota->available, 1572864u - 500 * 1024 - 5);
    const auto bobs = m_bob.Call<GetQuotaAnswer>(FrameKind::GetQuota, GetQuotaRequest{});
    ASSERT_TRUE(bobs.has_value());
    EXPECT_EQ(bobs->available, 1572864u);
}
}  // namespace
