// rarerada-check agrees with the routines called directly, line by line, on a
// generated list like the benchmark's: the same verdict and the same warning.
#include "BkUtils.h"
#include "IbanRegistry.h"
#include "IbanSamples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Line {
    std::string number, text, verdict, note;
};

// Runs the checker on the file and splits what it prints.
std::vector<Line> RunChecker(const std::string& command, const std::filesystem::path& file)
{
    const std::string shell = std::string(RARERADA_CHECK) + " " + command + " '" + file.string() + "' 2>/dev/null";
    FILE* pipe = popen(shell.c_str(), "r");
    std::vector<Line> lines;
    if (!pipe)
        return lines;
    std::string output;
    char block[65536];
    for (std::size_t n; (n = fread(block, 1, sizeof block, pipe)) > 0;)
        output.append(block, n);
    pclose(pipe);
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        Line parsed;
        std::istringstream fields(line);
        std::getline(fields, parsed.number, '\t');
        std::getline(fields, parsed.text, '\t');
        std::getline(fields, parsed.verdict, '\t');
        std::getline(fields, parsed.note);
        lines.push_back(parsed);
    }
    return lines;
}

class CliAgreement : public ::testing::Test {
protected:
    void SetUp() override
    {
        Textbook::IbanSamples samples(20261218);
        for (int i = 0; i < 50000; ++i)
            m_ibans.push_back(samples.Next());
        m_file = std::filesystem::temp_directory_path() / ("tst_cli_" + std::to_string(getpid()) + ".txt");
    }
    void TearDown() override { std::filesystem::remove(m_file); }

    void Write(const std::vector<std::string>& lines) const
    {
        std::ofstream out(m_file, std::ios::binary);
        for (const std::string& line : lines)
            out << line << '\n';
    }

    std::vector<std::string> m_ibans;
    std::filesystem::path m_file;
};

TEST_F(CliAgreement, IbanVerdictsAndWarningsMatchCheckIban)
{
    Write(m_ibans);
    const std::vector<Line> lines = RunChecker("iban --come-finestra", m_file);
    ASSERT_EQ(lines.size(), m_ibans.size());
    int warned = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bool warning = false;
        const bool valid = BkUtils::CheckIBAN(m_ibans[i], [&](const std::string&) { warning = true; });
        warned += warning;
        ASSERT_EQ(lines[i].number, std::to_string(i + 1));
        ASSERT_EQ(lines[i].text, m_ibans[i]) << "line " << i + 1;
        ASSERT_EQ(lines[i].verdict, valid ? "corretto" : "errato") << m_ibans[i];
        ASSERT_EQ(lines[i].note.find(BkUtils::IbanWarning) != std::string::npos, warning) << m_ibans[i];
        ASSERT_EQ(lines[i].note.empty(), valid && !warning) << m_ibans[i];
    }
    EXPECT_GT(warned, 0); // the sample holds lines outside the table
}

TEST_F(CliAgreement, RegistryVerdictsMatchCheckIbanRegistry)
{
    Write(m_ibans);
    const std::vector<Line> lines = RunChecker("iban", m_file);
    ASSERT_EQ(lines.size(), m_ibans.size());
    int correct = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const BkUtils::IbanVerdict v = BkUtils::CheckIbanRegistry(m_ibans[i]);
        correct += v.Correct();
        ASSERT_EQ(lines[i].verdict, v.Correct() ? "corretto" : "errato") << m_ibans[i];
        if (v.Correct()) {
            ASSERT_NE(lines[i].note.find(v.country->name), std::string::npos) << m_ibans[i];
        }
        // The registry refuses more than the window, never less, once blanks are gone.
        const bool window = BkUtils::CheckIBAN(BkUtils::ElectronicFormat(m_ibans[i]), {});
        ASSERT_TRUE(window || !v.Correct()) << m_ibans[i];
    }
    EXPECT_GT(correct, 0);
}

TEST_F(CliAgreement, BbanVerdictsMatchCheckBban)
{
    std::vector<std::string> bbans;
    for (const std::string& iban : m_ibans)
        bbans.push_back(iban.size() > 4 ? iban.substr(4) : iban);
    Write(bbans);
    const std::vector<Line> lines = RunChecker("bban", m_file);
    ASSERT_EQ(lines.size(), bbans.size());
    int correct = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool valid = BkUtils::CheckBBAN(bbans[i]);
        correct += valid;
        ASSERT_EQ(lines[i].verdict, valid ? "corretto" : "errato") << bbans[i];
    }
    EXPECT_GT(correct, 0);
}

} // namespace
