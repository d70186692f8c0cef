#pragma once

#include "Notices.h"

#include <chrono>
#include <cstdint>
#include <string>

// The progress through a large input, told to the notices that want it
// (Notices::WantsProgress) at most four times a second: an input of at
// least 16 MiB whose size is known.
class Progress {
public:
    // size: the input's size in bytes, 0 when unknown.
    Progress(Notices& notices, std::uint64_t size, const std::string& name);
    ~Progress() { Done(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // After line, whose record ends bytes into the input (decoded bytes,
    // which Windows-1252 makes more than the file's). Inline: it is asked
    // on every line, and mostly answers at its first test.
    void Update(std::uint64_t line, std::uint64_t bytes)
    {
        // At every 65,536th line only.
        if (m_size != 0 && (line & 0xFFFF) == 0) [[unlikely]]
            Tell(line, bytes);
    }
    // The progress shown, if any, is to go.
    void Done();

private:
    static constexpr std::uint64_t MinSize = 16 << 20;
    void Tell(std::uint64_t line, std::uint64_t bytes);
    Notices& m_notices;
    std::string m_name;
    std::uint64_t m_size = 0;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last;
};
