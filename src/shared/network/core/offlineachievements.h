#pragma once

// The offline achievement store: the achievement service of a machine without the online
// service. The registered achievements with their granted flags and progress are kept in the
// file "achievements.dat" of the offline folder (docs/formats/achievements.md), so that a later
// run reads them back; without a folder they are kept for the run only. The online service's
// statistics never arrive here (AreStatsReady answers false and nothing has display texts or
// icons), so blueprint requirements and record checks never depend on this machine's
// achievements; the tracker's progress works all the same. Safe to call from any thread.
//
// Registration: BeginLoad forgets the achievements registered before; Load adds one or
// replaces its declaration; EndLoad reads the file for them. Progress saturates at the 32-bit
// limits; an achievement with a progress statistic is granted when its progress reaches its
// target (comparison mode 0: every bit of the target set, which for the game's bit masks is
// the target itself; mode 1: at least the target). Every change rewrites the file (through a
// temporary file renamed over it). A file that cannot be read or fails its check is traced and
// left out: the store starts empty and the next change replaces it. Records of achievements
// not registered in this run are kept and written back unchanged.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shared/network/core/serviceinterface.h"

namespace Net
{
class OfflineAchievements : public AchievementService
{
public:
    static constexpr const char* kFileName = "achievements.dat";
    static constexpr uint32_t kFileVersion = 1;
    static constexpr size_t kMaxRecords = 4096;
    static constexpr size_t kMaxIdLength = 255;

    // The folder of the store's file; an empty path keeps the store in memory. Setting it
    // reads the file for the achievements registered.
    void SetFolder(const std::filesystem::path& folder);
    std::filesystem::path GetFilePath() const;

    void BeginLoad() override;
    void EndLoad() override;
    void Load(const char* id, const char* progressStatistic, int32_t target, int32_t mode) override;
    void Load(const char* id) override;
    void Grant(const char* id) override;
    void Clear(const char* id) override;
    void IncProgress(const char* id, int32_t step) override;
    void SetProgress(const char* id, int32_t value) override;
    bool HasProgress(const char* id, int32_t& hasProgress) override;
    bool IsGranted(const char* id, bool& granted) override;
    bool GetProgress(const char* id, int32_t& value) override;
    bool GetProgressRange(const char* id, int32_t& minimum, int32_t& maximum,
                          int32_t& current) override;

    // The file form of records (tests and the fuzz target): a record is an id, its granted
    // flag and its progress. Parse fails (out unchanged) on anything but a whole valid file.
    struct Record
    {
        std::string id;
        bool achieved = false;
        int32_t progress = 0;

        bool operator==(const Record&) const = default;
    };
    static std::vector<uint8_t> Serialize(const std::vector<Record>& records);
    static bool Parse(const std::vector<uint8_t>& bytes, std::vector<Record>& out);

private:
    struct Row
    {
        Record record;
        std::string progressStatistic;
        int32_t target = 0;
        int32_t mode = 1;
    };
    Row* FindRow(std::string_view id);
    // Reads the file into the registered rows and the kept records.
    void ReadFile();
    void WriteFile();
    // Progress changed: grants the row when it reached its target, then writes the file.
    void Settle(Row& row);

    mutable std::mutex m_lock;  // guards everything below
    std::filesystem::path m_folder;
    std::vector<Row> m_rows;             // registered, in load order
    std::vector<Record> m_otherRecords;  // read from the file, not registered
};

// The process's offline store (the shell gives it the user's statistics folder).
OfflineAchievements& GetOfflineAchievements();

// The service set's achievement service without a platform: the process's offline store, which
// the set does not own.
class OfflineAchievementService : public AchievementService
{
public:
    explicit OfflineAchievementService(OfflineAchievements& store = GetOfflineAchievements())
        : m_store(store)
    {
    }

    void BeginLoad() override { m_store.BeginLoad(); }
    void EndLoad() override { m_store.EndLoad(); }
    void Load(const char* id, const char* progressStatistic, int32_t target, int32_t mode) override
    {
        m_store.Load(id, progressStatistic, target, mode);
    }
    void Load(const char* id) override { m_store.Load(id); }
    bool AreStatsReady() override { return m_store.AreStatsReady(); }
    void RequestStats() override { m_store.RequestStats(); }
    void Grant(const char* id) override { m_store.Grant(id); }
    void Clear(const char* id) override { m_store.Clear(id); }
    void IncProgress(const char* id, int32_t step) override { m_store.IncProgress(id, step); }
    void SetProgress(const char* id, int32_t value) override { m_store.SetProgress(id, value); }
    bool HasProgress(const char* id, int32_t& hasProgress) override
    {
        return m_store.HasProgress(id, hasProgress);
    }
    bool IsGranted(const char* id, bool& granted) override
    {
        return m_store.IsGranted(id, granted);
    }
    bool GetProgress(const char* id, int32_t& value) override
    {
        return m_store.GetProgress(id, value);
    }
    bool GetProgressRange(const char* id, int32_t& minimum, int32_t& maximum,
                          int32_t& current) override
    {
        return m_store.GetProgressRange(id, minimum, maximum, current);
    }
    bool GetDisplayName(const char* id, char16_t* buffer, int32_t length) override
    {
        return m_store.GetDisplayName(id, buffer, length);
    }
    bool GetDescription(const char* id, char16_t* buffer, int32_t length) override
    {
        return m_store.GetDescription(id, buffer, length);
    }
    void RequestIcon(const char* id) override { m_store.RequestIcon(id); }

private:
    OfflineAchievements& m_store;
};
}  // namespace Net
