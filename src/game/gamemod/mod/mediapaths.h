#pragma once

// The media paths of campaign quests: one video file and a list of audio files, read from a
// configuration table. Each path keeps at most kMaxPathLength characters. Main thread.
//
//   video_file_path = "Movies/intro.bik",
//   audio_file_paths = { "Audio/quest_a.wav", "Audio/quest_b.wav" },

#include <cstddef>
#include <string>
#include <vector>

class Velloc;

class MediaPaths
{
public:
    static constexpr size_t kMaxPathLength = 255;

    // The process-wide record.
    static MediaPaths& Instance();

    // Reads the current table of the state: "video_file_path" and, when the table
    // "audio_file_paths" exists, its string entries in the state's iteration order (numbers
    // ascending, then names); other entries are skipped. Replaces what was read before.
    void Load(Velloc& config);
    void Clear();

    const std::string& GetVideoPath() const { return m_videoPath; }
    size_t GetAudioPathCount() const { return m_audioPaths.size(); }
    // "" for an index outside the list.
    const std::string& GetAudioPath(size_t index) const;

private:
    std::string m_videoPath;
    std::vector<std::string> m_audioPaths;
};
