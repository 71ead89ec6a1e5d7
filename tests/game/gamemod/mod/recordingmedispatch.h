#pragma once

// The main thread's side of the mission-editor command records for tests: installed as the
// process-wide executor while it lives, it keeps each record it runs (with the number of
// animator records delivered before it, which shows where it ran among them) and passes it
// on to the real executor. Deliver runs the animator dispatch queue as a frame does.

#include <cstdint>
#include <utility>
#include <vector>

#include "game/gamemod/mod/mecommanddispatch.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"

class RecordingMEDispatch : public MECommand::DispatchExecutor
{
public:
    struct Ran
    {
        MECommand::DispatchRecord::Kind kind;
        uint64_t animatorRecordsBefore;
        MECommand::DispatchRecord record;
    };

    explicit RecordingMEDispatch(DCAInterface* dca = nullptr,
                                 MECommand::VisualPhysicsAccess* physics = nullptr)
        : DispatchExecutor(dca, physics)
    {
        SetInstance(this);
    }
    ~RecordingMEDispatch() override { SetInstance(nullptr); }

    void Execute(const MECommand::DispatchRecord& record) override
    {
        ran.push_back({record.kind, sink.GetReceivedCount(), record});
        DispatchExecutor::Execute(record);
    }
    // Runs everything issued so far and answers the records run; the sink keeps only this
    // delivery's animator records, and the counts start from them.
    std::vector<Ran> Deliver()
    {
        sink.Clear();
        m_base = sink.GetReceivedCount();
        AnimatorDispatch::Instance().Flush(sink);
        for (Ran& record : ran)
        {
            record.animatorRecordsBefore -= m_base;
        }
        return std::exchange(ran, {});
    }

    AnimatorRecordingSink sink;
    std::vector<Ran> ran;

private:
    uint64_t m_base = 0;
};
