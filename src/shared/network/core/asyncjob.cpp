/*
 * Gives a job its name and, on destruction, makes the driver still holding it forget the pointer.
 */
#include "shared/network/core/asyncjob.h"

#include <utility>

#include "shared/network/core/asyncjobdriver.h"

namespace Net
{
AsyncJob::AsyncJob(std::string name) : m_name(std::move(name)) {}

AsyncJob::~AsyncJob()
{
    if (m_driver != nullptr)
    {
        m_driver->RemoveJob(this);
    }
}

void AsyncJob::WaitUntilDone() {}
}  // namespace Net
