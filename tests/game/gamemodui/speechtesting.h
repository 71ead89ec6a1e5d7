#pragma once

// Helpers of the speech tests: the silent audio library started for a test, and the trace
// capture.

#include <string>
#include <vector>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "support/tracecapture.h"

namespace speechtest
{
using TraceLines = testsupport::TraceCapture;

// The silent library runs while the object lives; sounds last `length` seconds (0: endless).
class AudioRunning
{
public:
    explicit AudioRunning(float length = 0.0f)
    {
        murmel::AudioDriver* driver = murmel::AudioDriver::Create();
        if (!driver->isInitialized())
        {
            driver->init(false, 44100, 80, 16, 2, 0, 0);
        }
        murmel::startup(murmel::Setup{});
        murmel::setPlayLength(length);
    }
    ~AudioRunning()
    {
        murmel::setPlayLength(0.0f);
        murmel::shutdown();
    }
    AudioRunning(const AudioRunning&) = delete;
    AudioRunning& operator=(const AudioRunning&) = delete;
};
}  // namespace speechtest
