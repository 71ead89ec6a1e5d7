#pragma once

// Live statistics channels: code all over the program submits values (frame times, counts)
// to named channels; registered sinks (the on-screen graph, a file writer) draw them.
//
// A channel keeps a ring of kSampleCount samples (zeros at first). With refresh n, every n
// submitted values are averaged into one sample. maximum: a fixed top for the graph when
// above 0, else the largest sample in the ring. average: the mean of the ring. Channels start
// disabled; the name calls (ChannelEnable("Scene_x", ...)) act on every channel of the name.
// Thread-safe behind one recursive lock, which is held while sinks render.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class StatGraph
{
public:
    static constexpr size_t kSampleCount = 50;

    class Handle
    {
    public:
        constexpr Handle() = default;
        constexpr explicit Handle(int32_t id) : m_id(id) {}
        constexpr int32_t GetId() const { return m_id; }
        constexpr bool IsValid() const { return m_id != 0; }
        friend constexpr bool operator==(Handle a, Handle b) = default;

    private:
        int32_t m_id = 0;
    };

    // What sinks read of a channel.
    struct Channel
    {
        std::string name;
        bool enabled = false;
        uint32_t colour = 0xFFFFFFFF;  // 0xAARRGGBB
        std::vector<float> samples;    // the ring, kSampleCount entries
        float average = 0.0f;
        float maximum = 0.0f;
        size_t writeIndex = 0;  // where the next sample goes; the one before is the newest
        bool displayAverage = false;

        // Bookkeeping of the library.
        uint32_t refresh = 1;
        uint32_t pendingCount = 0;
        float pendingSum = 0.0f;
        float fixedMaximum = 0.0f;
    };

    class Sink
    {
    public:
        virtual ~Sink() = default;
        // channels: [first, end) in creation order; visible says whether the graph is shown.
        virtual void Render(const Channel* const* first, const Channel* const* end,
                            bool visible) = 0;
    };

    StatGraph() = delete;

    static Handle ChannelCreate(const char* name, uint32_t refresh = 1, float maximum = 0.0f,
                                bool displayAverage = false);
    static void ChannelDestroy(Handle handle);
    static void ChannelSubmit(Handle handle, float value);

    static void ChannelEnable(Handle handle, bool enable);
    static void ChannelEnable(const char* name, bool enable);
    static bool ChannelEnabled(Handle handle);
    static bool ChannelEnabled(const char* name);  // true when any channel of the name is

    // A copy of the channel's record; false for an unknown handle.
    static bool GetChannel(Handle handle, Channel& out);
    static size_t GetChannelCount();

    // Sinks (not owned).
    static void Register(Sink* sink);
    static void Unregister(Sink* sink);
    // Hands the channel list to every registered sink.
    static void Render(bool visible);
};
