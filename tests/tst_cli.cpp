// rarerada-check agrees with the routines called directly, line by line, on a
// generated list like the benchmark's: the same verdict and the same warning.
#include "BkUtils.h"
#include "IbanRegistry.h"
#include "IbanSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Line {
    std::string number, text, verdict, note;
};

// What the checker prints for the file.
std::string CheckerOutput(const std::string& command, const std::filesystem::path& file)
{
    const std::string shell = std::string(RARERADA_CHECK) + " " + command + " '" + file.string() + "' 2>/dev/null";
    FILE* pipe = popen(shell.c_str(), "r");
    std::string output;
    if (!pipe)
        return output;
    char block[65536];
    for (std::size_t n; (n = fread(block, 1, sizeof block, pipe)) > 0;)
        output.append(block, n);
    pclose(pipe);
    return output;
}

// Runs the checker on the file and splits what it prints.
std::vector<Line> RunChecker(const std::string& command, const std::filesystem::path& file)
{
    std::vector<Line> lines;
    std::istringstream in(CheckerOutput(command, file));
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

// Whether the checker leaves text unjudged: nothing but blanks.
bool Blank(const std::string& text)
{
    return text.find_first_not_of(" \t\xA0") == std::string::npos;
}

// The checker's line for each input line, by its number; nullptr for one it
// printed no line for.
std::vector<const Line*> ByNumber(const std::vector<Line>& lines, std::size_t inputs)
{
    std::vector<const Line*> by(inputs, nullptr);
    for (const Line& line : lines) {
        const std::size_t n = std::stoul(line.number);
        if (n >= 1 && n <= inputs)
            by[n - 1] = &line;
    }
    return by;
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
    const std::vector<Line> output = RunChecker("iban --come-finestra", m_file);
    const std::vector<const Line*> lines = ByNumber(output, m_ibans.size());
    int warned = 0;
    std::size_t judged = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (Blank(m_ibans[i])) {
            ASSERT_EQ(lines[i], nullptr) << "line " << i + 1;
            continue;
        }
        ASSERT_NE(lines[i], nullptr) << "line " << i + 1;
        ++judged;
        bool warning = false;
        const bool valid = BkUtils::CheckIBAN(m_ibans[i], [&](const std::string&) { warning = true; });
        warned += warning;
        ASSERT_EQ(lines[i]->text, m_ibans[i]) << "line " << i + 1;
        ASSERT_EQ(lines[i]->verdict, valid ? "corretto" : "errato") << m_ibans[i];
        ASSERT_EQ(lines[i]->note.find(BkUtils::IbanWarning) != std::string::npos, warning) << m_ibans[i];
        ASSERT_EQ(lines[i]->note.empty(), valid && !warning) << m_ibans[i];
    }
    EXPECT_EQ(output.size(), judged);
    EXPECT_GT(warned, 0); // the sample holds lines outside the table
}

TEST_F(CliAgreement, RegistryVerdictsMatchCheckIbanRegistry)
{
    Write(m_ibans);
    const std::vector<Line> output = RunChecker("iban", m_file);
    const std::vector<const Line*> lines = ByNumber(output, m_ibans.size());
    int correct = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (Blank(m_ibans[i])) {
            ASSERT_EQ(lines[i], nullptr) << "line " << i + 1;
            continue;
        }
        ASSERT_NE(lines[i], nullptr) << "line " << i + 1;
        const BkUtils::IbanVerdict v = BkUtils::CheckIbanRegistry(m_ibans[i]);
        correct += v.Correct();
        ASSERT_EQ(lines[i]->verdict, v.Correct() ? "corretto" : "errato") << m_ibans[i];
        if (v.Correct()) {
            ASSERT_NE(lines[i]->note.find(v.country->name), std::string::npos) << m_ibans[i];
        }
        // The registry refuses more than the window, never less, once blanks are gone.
        const bool window = BkUtils::CheckIBAN(BkUtils::ElectronicFormat(m_ibans[i]), {});
        ASSERT_TRUE(window || !v.Correct()) << m_ibans[i];
    }
    EXPECT_GT(correct, 0);
}

// Whole lines judged as IBANs go by a way of their own, the checker's loop
// for plain lists (Checker::PlainIbans), with no test of the options on each
// line; a field of a line (--column 1 of lines without a delimiter) goes by
// the loop that tests them. Both must print the same, byte for byte, whatever the lines hold:
// every line end, lengths across the 64-byte steps of the reader, blanks,
// escapes, UTF-8, lower case, notes made for the text.
TEST_F(CliAgreement, WholeLinesJudgedAsTheirOnlyField)
{
    std::mt19937 random(20261219);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const std::string odd[] = {"", " ", "   ", "\t", "\\", "\x7f", "\x01", "\xc3\xa8", "\xe9", "it", "IT 60",
        "IT60X0542811101000000123456" + std::string(40 + pick(60), '7')};
    std::string bytes;
    for (const std::string& iban : m_ibans) {
        std::string line = iban;
        const int kind = pick(40);
        if (kind == 0)
            line = odd[pick(static_cast<int>(std::size(odd)))];
        else if (kind == 1)
            line.insert(static_cast<std::size_t>(pick(static_cast<int>(line.size()) + 1)),
                odd[pick(static_cast<int>(std::size(odd)))]);
        else if (kind == 2)
            for (char& c : line)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const char* const ends[] = {"\n", "\n", "\n", "\r\n", "\r"};
        bytes += line + ends[pick(5)];
    }
    {
        std::ofstream out(m_file, std::ios::binary);
        out << bytes;
    }
    for (const std::string mode : {"iban --come-finestra", "iban"}) {
        const std::string grouped = CheckerOutput(mode, m_file);
        const std::string alone = CheckerOutput(mode + " --column 1", m_file);
        // A lone "\r" before an empty line makes one "\r\n" of the two.
        ASSERT_GT(std::count(grouped.begin(), grouped.end(), '\n'), static_cast<long>(m_ibans.size()) * 97 / 100)
            << mode;
        // The first difference, rather than two outputs of megabytes.
        const auto [g, a] = std::mismatch(grouped.begin(), grouped.end(), alone.begin(), alone.end());
        const auto lineOf = [](const std::string& text, std::string::const_iterator at) {
            const auto begin
                = text.begin() + static_cast<long>(text.rfind('\n', static_cast<std::size_t>(at - text.begin())) + 1);
            return std::string(begin, std::find(at, text.end(), '\n'));
        };
        EXPECT_TRUE(g == grouped.end() && a == alone.end()) << mode << "\n"
                                                            << lineOf(grouped, g) << "\n"
                                                            << lineOf(alone, a);
    }
}

TEST_F(CliAgreement, BbanVerdictsMatchCheckBban)
{
    std::vector<std::string> bbans;
    for (const std::string& iban : m_ibans)
        bbans.push_back(iban.size() > 4 ? iban.substr(4) : iban);
    Write(bbans);
    const std::vector<Line> output = RunChecker("bban", m_file);
    const std::vector<const Line*> lines = ByNumber(output, bbans.size());
    int correct = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (Blank(bbans[i])) {
            ASSERT_EQ(lines[i], nullptr) << "line " << i + 1;
            continue;
        }
        ASSERT_NE(lines[i], nullptr) << "line " << i + 1;
        // The list takes blanks and lower case as the registry check does.
        const bool valid = BkUtils::CheckBBAN(BkUtils::ElectronicFormat(bbans[i]));
        correct += valid;
        ASSERT_EQ(lines[i]->verdict, valid ? "corretto" : "errato") << bbans[i];
    }
    EXPECT_GT(correct, 0);
}

} // namespace
