#pragma once

// The progress an entity shows while a delayed action waits (the ability extension carries
// it; the user interface reads it).

class ActionProgressBar
{
public:
    virtual ~ActionProgressBar() = default;

    void ShowProgressBar(float fraction)
    {
        m_progressBarShown = true;
        m_progress = fraction;
    }
    void HideProgressBar() { m_progressBarShown = false; }
    bool IsProgressBarShown() const { return m_progressBarShown; }
    float GetProgress() const { return m_progress; }

private:
    bool m_progressBarShown = false;
    float m_progress = 0.0f;
};
