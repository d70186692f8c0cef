#include "Workbooks.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <unistd.h>
#include <utility>

namespace Workbooks {

namespace {

#define RARERADA_NAME_OF(entry) #entry
#define RARERADA_NAME(entry) RARERADA_NAME_OF(entry)
constexpr const char* Entry = RARERADA_NAME(RARERADA_WORKBOOKS_ENTRY);
constexpr const char* File = "workbooks.so";

// folder joined to relative, a path made by CMake from the program's folder
// to the module's, its leading ".." taken off folder: "/usr/bin" and
// "../lib/rarerada" give "/usr/lib/rarerada", as a message names it.
std::string Join(std::string folder, std::string relative)
{
    while (relative.starts_with("../")) {
        const std::string::size_type slash = folder.rfind('/');
        folder.erase(slash == 0 ? 1 : slash); // "/usr/bin" to "/usr", "/usr" to "/"
        relative.erase(0, 3);
    }
    return folder + (folder.back() == '/' ? "" : "/") + relative;
}

const Module* Open(std::string& why)
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
    if (n <= 0 || n == ssize_t(sizeof self)) {
        why = "impossibile trovare il modulo dei fogli di calcolo (" + std::string(File)
            + "): non si sa in quale cartella è il programma";
        return nullptr;
    }
    const std::string program(self, std::string::size_type(n));
    const std::string folder = program.substr(0, std::max<std::string::size_type>(program.rfind('/'), 1));
    const std::string installed = Join(folder, RARERADA_WORKBOOKS_FROM_PROGRAM);
    for (const std::string& place : {installed, folder}) {
        const std::string path = place + "/" + File;
        if (access(path.c_str(), F_OK) != 0 && errno == ENOENT)
            continue;
        // Every symbol bound now: a module that lacks one is refused here,
        // not in the middle of a run.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            why = "il modulo dei fogli di calcolo '" + path + "' non si carica: " + dlerror();
            return nullptr;
        }
        const auto entry = reinterpret_cast<const Module* (*)()>(dlsym(handle, Entry));
        if (!entry) {
            dlclose(handle);
            why = "'" + path + "' non è il modulo dei fogli di calcolo di rarerada-check " RARERADA_VERSION;
            return nullptr;
        }
        return entry(); // never closed: its threads and objects live until the end
    }
    why = "manca il modulo dei fogli di calcolo: " + std::string(File) + " non è né in '" + installed + "' né in '"
        + folder + "'";
    return nullptr;
}

// A workbook that cannot be read, as the module cannot be opened.
class Missing final : public Sheet::Parts {
public:
    explicit Missing(std::string why)
        : m_why(std::move(why))
    {
    }
    Sheet::Fault Opened() const override { return Sheet::Fault::System; }
    std::string Detail() const override { return m_why; }
    bool Has(const std::string&) override { return false; }
    Sheet::Fault Begin(const std::string&, Sheet::Events&) override { return Sheet::Fault::Missing; }
    bool More() override { return false; }
    Sheet::Fault Failed() const override { return Sheet::Fault::Missing; }

private:
    std::string m_why;
};

} // namespace

const Module* Load(std::string& why)
{
    static std::string problem;
    static const Module* const module = Open(problem);
    why = problem;
    return module;
}

std::unique_ptr<Sheet::Parts> OpenParts(Source& input)
{
    std::string why;
    if (const Module* module = Load(why))
        return module->openZip(input);
    return std::make_unique<Missing>("il foglio di calcolo non si può leggere: " + why);
}

} // namespace Workbooks
