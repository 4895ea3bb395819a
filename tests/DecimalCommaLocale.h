#pragma once

#include <juce_core/juce_core.h>

#include <locale>
#include <string>

namespace test
{
// Makes the process's global C++ locale one with a decimal comma and '.' as
// the thousands separator, as a host or a library in its process may, and
// puts the previous global locale back when it goes.
class DecimalCommaLocale
{
public:
    DecimalCommaLocale() = default;
    ~DecimalCommaLocale() { std::locale::global (previous); }

private:
    struct DecimalComma final : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    // The locale owns and deletes the facet.
    const std::locale previous = std::locale::global (std::locale (std::locale::classic(), new DecimalComma));

    JUCE_DECLARE_NON_COPYABLE (DecimalCommaLocale)
};
} // namespace test
