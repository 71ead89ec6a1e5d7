#pragma once

// The job behind ChatInternal::SendWhispers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/event.h"

namespace Net
{
class AsyncJobDriver;
class ChatService;

// Whispers one message to several users, waits until the platform's whisper jobs are done and
// then raises the completion event, which it owns.
class SendWhispersAsyncJob : public AsyncJob
{
public:
    SendWhispersAsyncJob(ChatService* service, AsyncJobDriver* jobs,
                         std::vector<uint64_t> recipients, std::u16string message,
                         std::u16string tag, std::unique_ptr<Event> completion);

    JobState Process() override;

private:
    // A whisper job handed to the driver, told apart from a later job at the same address by
    // the driver's serial.
    struct StartedJob
    {
        const AsyncJob* job;
        uint32_t serial;
    };
    enum Step : int32_t
    {
        kSending = 0,
        kWaiting = 1,
        kFinishing = 2,
    };

    ChatService* m_service;
    AsyncJobDriver* m_jobs;
    std::vector<uint64_t> m_recipients;
    std::u16string m_message;
    std::u16string m_tag;
    Step m_step = kSending;
    std::vector<StartedJob> m_started;
    std::unique_ptr<Event> m_completion;
};
}  // namespace Net
