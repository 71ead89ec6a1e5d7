#pragma once

// The online achievement service as the game sees it: whether the player's statistics have
// arrived, a request for them, what it knows of one achievement, and the tracker's side: the
// game registers its achievements (BeginLoad, Load for each, EndLoad), then grants them and
// adds to or sets their progress statistics, reads progress back and asks for icons.
//
// The base class answers as a service that knows nothing (no achievement, no progress, every
// write refused). The default service is OfflineAchievements: the registered achievements with
// their granted flags and progress, kept in the file "achievements.dat" of the offline folder
// (docs/formats/achievements.md) so that a later run reads them back; without a folder they
// are kept for the run only. Its statistics are not ready until requested, and FindAchievement
// knows nothing, so blueprint loading and record checks never depend on this machine's
// achievements. The installed service may be asked from any thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/network/core/listener.h"

namespace Net
{
// Achievement events of types 1 (an icon fetched) and 2 (an icon changed): the achievement,
// its achieved flag and the icon as width by height RGBA pixels.
class AchievementIconEvent : public AchievementEvent
{
public:
    static constexpr int32_t kFetchedType = 1;
    static constexpr int32_t kChangedType = 2;

    AchievementIconEvent(int32_t eventType, bool success) : AchievementEvent(eventType, success) {}

    std::string id;
    bool achieved = false;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes
};

class AchievementInterface
{
public:
    struct Achievement
    {
        std::string displayName;  // UTF-8
        std::string description;  // UTF-8
        bool unlocked = false;
        bool hasProgress = false;
        int32_t current = 0;
        int32_t maximum = 0;
    };
    // How a progress statistic reaches its target.
    enum ProgressKind : int32_t
    {
        kBitSetProgress = 0,    // every bit of the target set
        kCountingProgress = 1,  // a count at least the target
    };
    struct IconState
    {
        bool known = false;
        bool achieved = false;
    };

    virtual ~AchievementInterface() = default;

    virtual bool HasStatistics() const;
    // Asks for the statistics; the answer arrives as an achievement event (listener kind 7).
    virtual void RequestStatistics();
    // None for an achievement the service does not know (or before its statistics arrived).
    virtual std::optional<Achievement> FindAchievement(std::string_view name) const;

    // Registration: BeginLoad forgets the achievements registered before; Load adds one (an
    // empty progress statistic: none), EndLoad completes the table.
    virtual void BeginLoad() {}
    virtual void Load(std::string_view id, std::string_view progressStatistic, int32_t target,
                      int32_t kind);
    virtual void EndLoad() {}
    // Writes: false for an achievement the service does not know or a write it refuses.
    virtual bool Grant(std::string_view id);
    // Adds to the progress statistic; grants an achievement without one when amount > 0.
    virtual bool AddProgress(std::string_view id, int32_t amount);
    // Ignored (false) for an achievement without a progress statistic.
    virtual bool SetProgress(std::string_view id, int32_t value);
    // False when the achievement is unknown or has no progress statistic.
    virtual bool GetProgress(std::string_view id, int32_t& out) const;
    virtual IconState GetIconState(std::string_view id) const;
    // Asks for the icon; it arrives as an AchievementIconEvent of type 1.
    virtual void RequestIcon(std::string_view id);

    // The installed service (the offline one when none is installed).
    static AchievementInterface& Get();
    // Null restores the offline service. The caller keeps the object alive while installed.
    static void Install(AchievementInterface* service);

private:
    std::atomic<bool> m_requested{false};
};

// The offline achievement store (see the top of this file). Progress saturates at the 32-bit
// limits; an achievement with a progress statistic is granted when its progress reaches its
// target. Every change rewrites the file (through a temporary file renamed over it). A file
// that cannot be read or fails its check is traced and left out: the store starts empty and
// the next change replaces it. Records of achievements not registered in this run are kept
// and written back unchanged.
class OfflineAchievements : public AchievementInterface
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
    void Load(std::string_view id, std::string_view progressStatistic, int32_t target,
              int32_t kind) override;
    void EndLoad() override;
    bool Grant(std::string_view id) override;
    bool AddProgress(std::string_view id, int32_t amount) override;
    bool SetProgress(std::string_view id, int32_t value) override;
    bool GetProgress(std::string_view id, int32_t& out) const override;
    IconState GetIconState(std::string_view id) const override;
    // The offline store has no pictures: the request is answered by nothing.
    void RequestIcon(std::string_view) override {}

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
        int32_t kind = kCountingProgress;
    };
    Row* FindRow(std::string_view id);
    const Row* FindRow(std::string_view id) const;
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

// The offline service the program uses while none is installed.
OfflineAchievements& GetOfflineAchievements();
}  // namespace Net
