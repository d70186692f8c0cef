#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

// One readable page between two unreadable ones: a text copied to its start
// or its end lies where reading one byte before or after it faults.
class GuardedPage {
public:
    GuardedPage()
        : m_size(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))
    {
        void* mapped = mmap(nullptr, 3 * m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return;
        m_base = static_cast<char*>(mapped);
        if (mprotect(m_base, m_size, PROT_NONE) != 0 || mprotect(m_base + 2 * m_size, m_size, PROT_NONE) != 0) {
            munmap(m_base, 3 * m_size);
            m_base = nullptr;
        }
    }
    ~GuardedPage()
    {
        if (m_base)
            munmap(m_base, 3 * m_size);
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool ready() const { return m_base != nullptr; }

    // text (at most a page) copied to the page's first bytes, or its last.
    std::string_view atStart(std::string_view text) const { return placed(text, m_base + m_size); }
    std::string_view atEnd(std::string_view text) const { return placed(text, m_base + 2 * m_size - text.size()); }

private:
    static std::string_view placed(std::string_view text, char* at)
    {
        std::memcpy(at, text.data(), text.size());
        return {at, text.size()};
    }

    std::size_t m_size;
    char* m_base = nullptr;
};
