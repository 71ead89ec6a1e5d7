/*
 * Checks the Steam account service's user files, title-data jobs, quota, server time and text
 * check without a Steam client. The fixture installs an in-memory storage through a process-wide
 * testing hook, so the service under test reaches it without being handed it. Immediate calls are
 * judged by their return values and by what the storage holds; jobs are stepped once with Process
 * and judged by the event a listener caught meanwhile. The listener therefore has to exist before
 * the job is stepped, and each hook has to be cleared before the object behind it goes away. The
 * text check uses no storage but needs the network manager, which its test creates and destroys
 * itself.
 */
#include "shared/network/steam/steamaccountservice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kits/steam/steamoffline.h"
#include "kits/steam/steamremotestorage.h"
#include "kits/steam/steamutils.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
// Files kept under exactly the name each call gives (no folding of its own), so the tests
// see the names the service asks for.
class MemoryStorage : public SteamKit::OfflineRemoteStorage
{
public:
    bool FileWrite(const char* name, const void* data, int32_t size) override
    {
        // Logged before the refusal check, so a refused write still shows up as an attempt.
        asked.push_back(std::string("write ") + name);
        if (refuseWrites)
        {
            return false;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Replaces the old content whole: writing "xy" over "abc" leaves 2 bytes, not 3.
        files[name].assign(bytes, bytes + size);
        return true;
    }
    int32_t FileRead(const char* name, void* data, int32_t size) override
    {
        asked.push_back(std::string("read ") + name);
        const auto found = files.find(name);
        if (found == files.end())
        {
            return 0;
        }
        // Caps the read at the buffer, then shortBy makes the storage deliver less than
        // GetFileSize promised: 3 stored bytes with shortBy 1 and room for 3 give 2.
        const int32_t count = std::min(size, static_cast<int32_t>(found->second.size()) - shortBy);
        std::copy_n(found->second.begin(), std::max(count, 0), static_cast<uint8_t*>(data));
        return count;
    }
    bool FileDelete(const char* name) override
    {
        asked.push_back(std::string("delete ") + name);
        return files.erase(name) == 1;
    }
    // Existence and size queries are not logged in `asked`; only reads, writes and deletes are.
    bool FileExists(const char* name) override { return files.count(name) == 1; }
    int32_t GetFileSize(const char* name) override
    {
        if (sizeOverride)
        {
            return *sizeOverride;
        }
        const auto found = files.find(name);
        // A missing file and an empty one both give 0 here, so size alone cannot tell them apart;
        // FileExists can.
        return found != files.end() ? static_cast<int32_t>(found->second.size()) : 0;
    }
    int32_t GetFileCount() override { return static_cast<int32_t>(files.size()); }
    const char* GetFileNameAndSize(int index, int32_t* size) override
    {
        *size = 0;
        if (index < 0 || index >= GetFileCount())
        {
            return "";
        }
        auto it = files.begin();
        // The map is sorted by name, so an index means alphabetical position, whatever the order
        // of writing.
        std::advance(it, index);
        *size = static_cast<int32_t>(it->second.size());
        // Points into the map's key, so it stays valid only until that entry is erased.
        return it->first.c_str();
    }
    bool GetQuota(uint64_t* total, uint64_t* available) override
    {
        *total = 1000;
        *available = 750;
        return true;
    }

    std::map<std::string, std::vector<uint8_t>> files;
    // Reads, writes and deletes in call order, with the name exactly as the service passed it.
    std::vector<std::string> asked;
    bool refuseWrites = false;
    int32_t shortBy = 0;
    // When set, reported for any name in place of the real size, which lets a test report sizes no
    // vector could have.
    std::optional<int32_t> sizeOverride;
};

class FixedClockUtils : public SteamKit::OfflineUtils
{
public:
    uint32_t GetServerRealTime() override { return 1'800'000'000u; }
};

// Keeps every title-data event it hears.
struct Heard : Net::Listener
{
    Heard() : Listener(Net::EventDelegate(this, &Heard::On)) {}
    void On(const Net::Event& event)
    {
        if (const auto* data = dynamic_cast<const Net::UserTitleDataEvent*>(&event))
        {
            // The copy keeps only the base part of the event, so its derived type has to be tested
            // now and remembered separately in `named`.
            events.push_back(*data);
            // A read is told by a GetUserTitleDataEvent, a write by a SetUserTitleDataEvent.
            named.push_back(data->type == Net::kAccountEventGetUserTitleData
                                ? dynamic_cast<const Net::GetUserTitleDataEvent*>(data) != nullptr
                                : dynamic_cast<const Net::SetUserTitleDataEvent*>(data) != nullptr);
        }
    }
    std::vector<Net::UserTitleDataEvent> events;
    std::vector<bool> named;
};

// googletest builds a new fixture for each test, so storage, log and failure switches start clean.
// `storage` is declared before `service` and so outlives it.
class SteamAccountServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { SteamKit::SetRemoteStorageForTesting(&storage); }
    void TearDown() override { SteamKit::SetRemoteStorageForTesting(nullptr); }

    // Runs the job's one step and answers the one event it posted.
    Net::UserTitleDataEvent Run(Net::OwnedJob job)
    {
        // Declared before the step so that it is listening when the job posts.
        Heard heard;
        EXPECT_NE(job, nullptr);
        EXPECT_EQ(job->Process(), Net::kJobFinished);
        EXPECT_EQ(heard.events.size(), 1u);
        // Expects one true per event, meaning each arrived as the derived type that matches its
        // kind.
        EXPECT_EQ(heard.named, std::vector<bool>(heard.events.size(), true));
        // With no event the expectations above have already failed; the placeholder only avoids
        // calling front() on an empty vector.
        return heard.events.empty() ? Net::UserTitleDataEvent(0) : heard.events.front();
    }
    void Put(const std::string& name, std::vector<uint8_t> bytes)
    {
        // Bypasses FileWrite, so it is neither logged nor refused. The name is not folded either,
        // so tests must give it in lower case to be found.
        storage.files[name] = std::move(bytes);
    }

    MemoryStorage storage;
    Net::SteamAccountService service;
};

TEST_F(SteamAccountServiceTest, EveryOperationKeysTheFileByItsLowerCasedName)
{
    bool written = false;
    service.WriteUserFile(u"Profile.DAT", "abc", 3, written);
    EXPECT_TRUE(written);
    EXPECT_EQ(storage.files.count("profile.dat"), 1u);
    uint8_t buffer[8] = {};
    EXPECT_EQ(service.ReadUserFile(u"PROFILE.dat", buffer, sizeof buffer), 3u);
    EXPECT_EQ(service.GetUserFileSize(u"profile.Dat"), 3u);
    EXPECT_EQ(Run(service.GetUserTitleDataAsync(u"PrOfIlE.dAt")).data,
              (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_TRUE(Run(service.SetUserTitleDataAsync(u"PROFILE.DAT", "xy", 2)).succeeded);
    // Two writes under different spellings left a single entry, so the second replaced the first.
    EXPECT_EQ(storage.files.size(), 1u);
    EXPECT_EQ(storage.files["profile.dat"], (std::vector<uint8_t>{'x', 'y'}));
    // Only A to Z fold; other characters keep their UTF-8 bytes.
    std::string stored;
    ASSERT_TRUE(Net::SteamAccountService::ToStorageName(u"\u00C4Save_1.SAV", stored));
    EXPECT_EQ(stored, "\xC3\x84save_1.sav");
    EXPECT_TRUE(service.DeleteUserFile(u"Profile.dat"));
    EXPECT_TRUE(storage.files.empty());
    // Two reads are logged, from ReadUserFile and the read job; the size query between them leaves
    // no trace.
    EXPECT_EQ(storage.asked,
              (std::vector<std::string>{"write profile.dat", "read profile.dat", "read profile.dat",
                                        "write profile.dat", "delete profile.dat"}));
}

TEST_F(SteamAccountServiceTest, TitleDataReadResults)
{
    Put("empty.sav", {});
    Put("small.sav", {1, 2, 3});
    Put("short.sav", {1, 2, 3});
    // One byte over the limit, against full.sav exactly on it: 65537 fails and 65536 succeeds.
    Put("big.sav", std::vector<uint8_t>(Net::SteamAccountService::kMaxTitleDataSize + 1));
    Put("full.sav", std::vector<uint8_t>(Net::SteamAccountService::kMaxTitleDataSize, 7));
    const std::string longest(Net::SteamAccountService::kMaxFileNameBytes, 'n');
    Put(longest, {9});
    // Each row gives the name, how many bytes the storage withholds, the expected result and the
    // expected data length. The length is 0 for failures, so a short read must not hand over its
    // partial bytes.
    const struct
    {
        std::u16string name;
        int32_t shortBy;
        int32_t result;
        size_t length;
    } cases[] = {
        {u"empty.sav", 0, Net::UserTitleDataEvent::kResultSuccess, 0},
        {u"small.sav", 0, Net::UserTitleDataEvent::kResultSuccess, 3},
        {u"full.sav", 0, Net::UserTitleDataEvent::kResultSuccess, 65536},
        {u"missing.sav", 0, Net::UserTitleDataEvent::kResultMissing, 0},
        {u"big.sav", 0, Net::UserTitleDataEvent::kResultFailed, 0},
        {u"short.sav", 1, Net::UserTitleDataEvent::kResultFailed, 0},
        {std::u16string(longest.begin(), longest.end()), 0, Net::UserTitleDataEvent::kResultSuccess,
         1},
        {std::u16string(longest.size() + 1, u'n'), 0, Net::UserTitleDataEvent::kResultFailed, 0},
        {u"", 0, Net::UserTitleDataEvent::kResultFailed, 0},
    };
    for (const auto& c : cases)
    {
        const std::string what(c.name.begin(), c.name.end());
        // Set for each row, so the byte withheld from short.sav is given back for the rows after
        // it.
        storage.shortBy = c.shortBy;
        const Net::UserTitleDataEvent event = Run(service.GetUserTitleDataAsync(c.name));
        EXPECT_EQ(event.kindType, Net::kAccountEventGetUserTitleData) << what;
        EXPECT_EQ(event.result, c.result) << what;
        EXPECT_EQ(event.succeeded, c.result == Net::UserTitleDataEvent::kResultSuccess) << what;
        EXPECT_EQ(event.data.size(), c.length) << what;
        EXPECT_EQ(event.fileName, c.name);
    }
    // A negative size counts as too large.
    storage.sizeOverride = -1;
    // small.sav exists and reads well in the table above, so only the reported size can cause this
    // failure.
    EXPECT_EQ(Run(service.GetUserTitleDataAsync(u"small.sav")).result,
              Net::UserTitleDataEvent::kResultFailed);
}

TEST_F(SteamAccountServiceTest, ANameThatReachesNoFileFailsEveryOperation)
{
    // These two entries are bait. A service that skipped the length check would find the
    // 261-character name, and one that cut "a\0b" at its null would find "a".
    Put(std::string(261, 'n'), {1});
    Put("a", {1});
    // The explicit length 3 keeps the embedded null; built from the literal alone, the string
    // would end after "a".
    const std::u16string names[] = {
        std::u16string(261, u'n'),
        std::u16string(131, u'\u00E9'),  // 262 bytes in UTF-8
        u"",
        std::u16string(u"a\0b", 3),
        u"bad\xD800",  // a lone surrogate does not convert
    };
    for (const std::u16string& name : names)
    {
        uint8_t buffer[4] = {};
        // Starts true so that the check below proves the service cleared it.
        bool written = true;
        service.WriteUserFile(name, "x", 1, written);
        EXPECT_FALSE(written);
        EXPECT_EQ(service.ReadUserFile(name, buffer, sizeof buffer), 0u);
        EXPECT_EQ(service.GetUserFileSize(name), 0u);
        EXPECT_FALSE(service.DeleteUserFile(name));
        EXPECT_EQ(Run(service.GetUserTitleDataAsync(name)).result,
                  Net::UserTitleDataEvent::kResultFailed);
        EXPECT_FALSE(Run(service.SetUserTitleDataAsync(name, "x", 1)).succeeded);
    }
    // The names were turned down before any read, write or delete got to the storage, and the two
    // entries above survived.
    EXPECT_TRUE(storage.asked.empty());
    EXPECT_EQ(storage.files.size(), 2u);
}

TEST_F(SteamAccountServiceTest, WritesThatFail)
{
    // The storage refuses: the immediate write and the job both report it.
    storage.refuseWrites = true;
    bool written = true;
    service.WriteUserFile(u"a.sav", "x", 1, written);
    EXPECT_FALSE(written);
    const Net::UserTitleDataEvent event = Run(service.SetUserTitleDataAsync(u"a.sav", "x", 1));
    EXPECT_EQ(event.kindType, Net::kAccountEventSetUserTitleData);
    EXPECT_FALSE(event.succeeded);
    // Title data over the read job's limit is not written: it could never be read back.
    storage.refuseWrites = false;
    const std::vector<uint8_t> big(Net::SteamAccountService::kMaxTitleDataSize + 1);
    EXPECT_FALSE(Run(service.SetUserTitleDataAsync(u"b.sav", big.data(), 65537)).succeeded);
    // Covers both halves: neither the refused writes nor the oversized one left an entry.
    EXPECT_TRUE(storage.files.empty());
    // Without remote storage nothing is kept and the jobs fail.
    SteamKit::SetRemoteStorageForTesting(nullptr);
    service.WriteUserFile(u"a.sav", "x", 1, written);
    EXPECT_FALSE(written);
    EXPECT_FALSE(Run(service.SetUserTitleDataAsync(u"a.sav", "x", 1)).succeeded);
    // Having no storage counts as a failure, not as a missing file.
    EXPECT_EQ(Run(service.GetUserTitleDataAsync(u"a.sav")).result,
              Net::UserTitleDataEvent::kResultFailed);
    EXPECT_EQ(service.GetUserFileCount(), 0u);
    EXPECT_EQ(service.GetAvailableStorage(), 0u);
    EXPECT_EQ(service.GetServerTime(), 0u);
}

TEST_F(SteamAccountServiceTest, APendingWriteIsMadeBeforeTheJobGoes)
{
    {
        Heard heard;
        Net::SteamSetUserTitleData job(u"Late.sav", "zz", 2);
        // Waiting twice and then stepping must together make one write and post one event.
        job.WaitUntilDone();
        job.WaitUntilDone();
        EXPECT_EQ(job.Process(), Net::kJobFinished);
        EXPECT_EQ(heard.events.size(), 1u);
    }
    EXPECT_EQ(storage.files["late.sav"], (std::vector<uint8_t>{'z', 'z'}));
    // Checked after the block, so a second write made by the job's destructor would show here too.
    EXPECT_EQ(storage.asked, (std::vector<std::string>{"write late.sav"}));
}

TEST_F(SteamAccountServiceTest, ListingQuotaAndClock)
{
    Put("a.sav", {1});
    Put("b.sav", {1, 2});
    EXPECT_EQ(service.GetUserFileCount(), 2u);
    // Starts non-empty so that the failed lookup below can be seen to clear it.
    std::u16string name = u"old";
    EXPECT_TRUE(service.GetUserFileName(1, name));
    EXPECT_EQ(name, u"b.sav");
    EXPECT_FALSE(service.GetUserFileName(2, name));
    EXPECT_TRUE(name.empty());
    // This index does not fit the signed int that the storage takes and would typically turn
    // negative there.
    EXPECT_FALSE(service.GetUserFileName(0x80000000u, name));
    EXPECT_EQ(service.GetAvailableStorage(), 750u);
    FixedClockUtils utils;
    // `utils` is a local, so the hook is cleared again before the test returns.
    SteamKit::SetUtilsForTesting(&utils);
    EXPECT_EQ(service.GetServerTime(), 1'800'000'000u);
    SteamKit::SetUtilsForTesting(nullptr);
}

// The text check runs the chat's word filter: the event carries the text as given and whether
// a word was masked; without a network manager (no chat) nothing is masked.
TEST(SteamVerifyStringTest, TheEventCarriesTheTextAndWhetherTheFilterMaskedAWord)
{
    struct Verified : Net::Listener
    {
        Verified() : Listener(Net::EventDelegate(this, &Verified::On)) {}
        void On(const Net::Event& event)
        {
            if (const auto* verified = dynamic_cast<const Net::VerifyStringEvent*>(&event))
            {
                events.push_back(*verified);
            }
        }
        std::vector<Net::VerifyStringEvent> events;
    };
    Net::SteamAccountService service;
    {
        // The block ends this listener before the table below starts its own.
        Verified heard;
        EXPECT_EQ(service.VerifyStringAsync(u"Ash Host")->Process(), Net::kJobFinished);
        ASSERT_EQ(heard.events.size(), 1u);
        EXPECT_FALSE(heard.events[0].flagged);
    }
    ASSERT_NE(Net::NetworkManager::Create("AFL2", u"", 19, u"", nullptr, 0, nullptr), nullptr);
    // The list holds "ash" in lower case: "Ash Host" is flagged, so case is ignored, while "Ashen
    // Host" is not, so only whole words count.
    Net::NetworkManager::Get()->GetChatInterface()->SetFilteredWords({u"ash"});
    const struct
    {
        std::u16string text;
        bool flagged;
    } cases[] = {{u"Ash Host", true}, {u"Ashen Host", false}, {u"", false}};
    for (const auto& c : cases)
    {
        Verified heard;
        EXPECT_EQ(service.VerifyStringAsync(c.text)->Process(), Net::kJobFinished);
        ASSERT_EQ(heard.events.size(), 1u);
        EXPECT_EQ(heard.events[0].type, Net::kAccountEventVerifyString);
        EXPECT_TRUE(heard.events[0].succeeded);
        EXPECT_EQ(heard.events[0].text, c.text);
        EXPECT_EQ(heard.events[0].flagged, c.flagged);
    }
    // The manager is global to the process; left in place, it would give later tests a chat
    // filter.
    Net::NetworkManager::Destroy();
    // The base service has no text check and answers with no job, so callers must allow for null.
    EXPECT_EQ(Net::AccountService().VerifyStringAsync(u"Ash Host"), nullptr);
}
}  // namespace
