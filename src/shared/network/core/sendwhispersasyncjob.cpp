/*
 * Sends one whisper per recipient, waits for the jobs this creates and then raises one completion
 * event. Process moves through three steps and advances at most one per call. With no recipients,
 * the first call goes to waiting, the second to finishing, and the third raises the event and ends
 * the job.
 */
#include "shared/network/core/sendwhispersasyncjob.h"

#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
SendWhispersAsyncJob::SendWhispersAsyncJob(ChatService* service, AsyncJobDriver* jobs,
                                           std::vector<uint64_t> recipients, std::u16string message,
                                           std::u16string tag, std::unique_ptr<Event> completion)
    : AsyncJob("SendWhispersAsyncJob"),
      m_service(service),
      m_jobs(jobs),
      m_recipients(std::move(recipients)),
      m_message(std::move(message)),
      m_tag(std::move(tag)),
      m_completion(std::move(completion))
{
}

JobState SendWhispersAsyncJob::Process()
{
    switch (m_step)
    {
        case kSending:
            for (const uint64_t recipient : m_recipients)
            {
                dbTracef("Sending encoded message ; [%s], to [%lld]",
                         base::Utf16ToUtf8(m_message).c_str(), static_cast<long long>(recipient));
                OwnedJob job =
                    m_service != nullptr
                        ? m_service->SendWhisper(recipient, std::u16string(), m_message, m_tag)
                        : nullptr;
                if (job == nullptr || m_jobs == nullptr)
                {
                    // A recipient without a job is skipped; the others are still sent to, and the
                    // completion event still comes.
                    continue;
                }
                AsyncJob* started = job.release();
                m_jobs->AddJob(started);
                AsyncJobDriver::JobEntry entry;
                // A job the driver no longer lists right after adding it is not waited for.
                if (m_jobs->FindJob(started, entry))
                {
                    m_started.push_back({started, entry.serial});
                }
            }
            m_step = kWaiting;
            return kJobWaiting;
        case kWaiting:
            for (auto it = m_started.begin(); it != m_started.end();)
            {
                AsyncJobDriver::JobEntry entry;
                // The address alone is not enough, since a freed one can be reused. With serial 7
                // remembered and 9 found there, the old job is gone and its record is dropped.
                if (m_jobs->FindJob(it->job, entry) && entry.serial == it->serial)
                {
                    return kJobWaiting;
                }
                it = m_started.erase(it);
            }
            m_step = kFinishing;
            return kJobWaiting;
        case kFinishing:
            break;
    }
    // The event is raised unchanged, whatever became of the single whispers.
    if (m_completion != nullptr)
    {
        ListenerRegistry::Instance().DispatchEvent(*m_completion);
    }
    return kJobFinished;
}
}  // namespace Net
