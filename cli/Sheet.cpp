#include "Sheet.h"

#include <expat.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace Sheet {

namespace {

// The workbook's zip by libzip, each part's XML by expat, events handed on
// as they come.
class ZipParts : public Parts {
public:
    explicit ZipParts(Source& input) { Open(input); }
    ~ZipParts() override
    {
        End();
        if (m_zip)
            zip_discard(m_zip);
    }
    ZipParts(const ZipParts&) = delete;
    ZipParts& operator=(const ZipParts&) = delete;

    Fault Opened() const override { return m_opened; }
    int InputError() const override { return m_inputError; }
    std::string Detail() const override { return m_detail; }

    bool Has(const std::string& name) override { return zip_name_locate(m_zip, name.c_str(), 0) >= 0; }

    Fault Begin(const std::string& name, Events& events) override
    {
        End();
        m_failed = Fault::None;
        m_events = &events;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(m_zip, name.c_str(), 0, &stat) != 0)
            return Fault::Missing;
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            return Fault::Encrypted;
        m_compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
        m_expanded = 0;
        m_file = zip_fopen(m_zip, name.c_str(), 0);
        if (!m_file)
            return Fault::Unreadable;
        // Names as the document writes them, not split by namespace: the
        // local part is what counts, and expat then copies no namespace's
        // name into every tag.
        m_parser = XML_ParserCreate(nullptr);
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &ZipParts::OnStart, &ZipParts::OnEnd);
        XML_SetCharacterDataHandler(m_parser, &ZipParts::OnText);
        XML_SetEntityDeclHandler(m_parser, &ZipParts::OnEntity);
        return Fault::None;
    }

    bool More() override
    {
        if (!m_file || m_failed != Fault::None)
            return false;
        const zip_int64_t n = zip_fread(m_file, m_chunk.data(), m_chunk.size());
        if (n < 0)
            return Fail(Fault::Damaged);
        m_expanded += static_cast<std::uint64_t>(n);
        if (TooExpanded(m_expanded, m_compressed))
            return Fail(Fault::Bomb);
        if (XML_Parse(m_parser, m_chunk.data(), static_cast<int>(n), n == 0) == XML_STATUS_ERROR)
            return Fail(m_failed == Fault::Entities ? Fault::Entities : Fault::BadXml);
        if (n == 0) {
            End();
            return false;
        }
        return true;
    }

    Fault Failed() const override { return m_failed; }

private:
    void Open(Source& input)
    {
        FILE* spool = std::tmpfile();
        if (!spool) {
            m_opened = Fault::System;
            m_detail = std::string("impossibile creare un file temporaneo: ") + std::strerror(errno);
            return;
        }
        bool written = true;
        for (std::size_t n; (n = input.Read(m_chunk.data(), m_chunk.size(), m_inputError)) > 0;)
            written = written && std::fwrite(m_chunk.data(), 1, n, spool) == n;
        if (m_inputError != 0 || !written || std::fflush(spool) != 0) {
            m_opened = m_inputError != 0 ? Fault::Input : Fault::System;
            if (m_inputError == 0)
                m_detail = std::string("impossibile scrivere il file temporaneo: ") + std::strerror(errno);
            std::fclose(spool);
            return;
        }
        int zipError = 0;
        m_zip = zip_fdopen(dup(fileno(spool)), ZIP_RDONLY, &zipError);
        std::fclose(spool);
        if (!m_zip)
            m_opened = zipError == ZIP_ER_NOZIP || zipError == ZIP_ER_INCONS ? Fault::Truncated : Fault::NotZip;
    }

    bool Fail(Fault fault)
    {
        m_failed = fault;
        End();
        return false;
    }

    void End()
    {
        if (m_parser)
            XML_ParserFree(m_parser);
        m_parser = nullptr;
        if (m_file)
            zip_fclose(m_file);
        m_file = nullptr;
    }

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        ZipParts& z = *static_cast<ZipParts*>(self);
        z.m_attributes.clear();
        for (; attributes[0]; attributes += 2)
            z.m_attributes.push_back({attributes[0], attributes[1]});
        z.m_events->Start(name, z.m_attributes);
    }
    static void OnEnd(void* self, const XML_Char* name) { static_cast<ZipParts*>(self)->m_events->End(name); }
    static void OnText(void* self, const XML_Char* text, int length)
    {
        static_cast<ZipParts*>(self)->m_events->Text(std::string_view(text, static_cast<std::size_t>(length)));
    }
    // An office file declares no entity, and a declared one could expand
    // without end.
    static void OnEntity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
        const XML_Char*, const XML_Char*)
    {
        ZipParts& z = *static_cast<ZipParts*>(self);
        z.m_failed = Fault::Entities;
        XML_StopParser(z.m_parser, XML_FALSE);
    }

    Fault m_opened = Fault::None, m_failed = Fault::None;
    int m_inputError = 0;
    std::string m_detail;
    zip_t* m_zip = nullptr;
    zip_file_t* m_file = nullptr;
    XML_Parser m_parser = nullptr;
    Events* m_events = nullptr;
    std::vector<Attribute> m_attributes;
    std::uint64_t m_compressed = 0, m_expanded = 0;
    std::vector<char> m_chunk = std::vector<char>(1 << 16);
};

} // namespace

std::unique_ptr<Parts> OpenZip(Source& input)
{
    return std::make_unique<ZipParts>(input);
}

bool Check(Checker& checker, Source& input, const std::string& name, const std::string& label, const std::string& sheet)
{
    return Check(checker, input, name, label, sheet, &OpenZip);
}

} // namespace Sheet
