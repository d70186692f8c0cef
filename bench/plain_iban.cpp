// The yardstick for rarerada-check's speed: the plain way to check a list,
// one line at a time with getline, upper-casing, a format test and the
// remainder taken one character at a time, then printed with iostreams.
// usage: plain_iban < list > verdicts
#include <iostream>
#include <string>

int main()
{
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string iban = line;
        for (char& c : iban)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        bool valid = iban.size() >= 4;
        for (std::size_t i = 0; valid && i < iban.size(); ++i) {
            const char c = iban[i];
            const bool digit = c >= '0' && c <= '9', capital = c >= 'A' && c <= 'Z';
            valid = (i < 2) ? capital : (i < 4) ? digit : (digit || capital);
        }
        if (valid) {
            const int check = (iban[2] - '0') * 10 + (iban[3] - '0');
            int r = 0;
            for (const char c : iban.substr(4) + iban.substr(0, 4)) {
                if (c <= '9') {
                    r = (r * 10 + (c - '0')) % 97;
                } else {
                    const int v = c - 'A' + 10;
                    r = (r * 10 + v / 10) % 97;
                    r = (r * 10 + v % 10) % 97;
                }
            }
            valid = check >= 2 && check <= 98 && r == 1;
        }
        std::cout << line << (valid ? "\tcorretto\t\n" : "\terrato\t\n");
    }
    return 0;
}
