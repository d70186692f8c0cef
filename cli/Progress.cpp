/*
 * Turns byte counts into percentages for the notices, with m_shown telling Done whether one is
 * there to remove.
 */
#include "Progress.h"

#include <algorithm>

Progress::Progress(Notices& notices, std::uint64_t size, const std::string& name)
    : m_notices(notices)
    , m_name(name)
{
    // Otherwise m_size stays 0 and Update never calls Tell, which divides by it.
    if (size >= MinSize && notices.WantsProgress())
        m_size = size;
}

void Progress::Tell(std::uint64_t line, std::uint64_t bytes)
{
    const auto now = std::chrono::steady_clock::now();
    if (m_shown && now - m_last < std::chrono::milliseconds(250))
        return;
    m_last = now;
    m_shown = true;
    m_notices.Progress(m_name, static_cast<unsigned>(std::min<std::uint64_t>(100, bytes * 100 / m_size)), line);
}

void Progress::Done()
{
    if (m_shown)
        m_notices.ProgressDone();
    // A repeated Done, as from the destructor, then does nothing.
    m_shown = false;
}
