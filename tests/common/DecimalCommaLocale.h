#pragma once

// Puts the process under a locale that writes numbers with a decimal comma
// (French, else German), both the C locale (printf, strtod) and the global C++
// locale (streams), for the life of the object, then restores both. A
// producer's machine may well run like this; texts the plug-in writes or reads
// must not change. `make deps` generates fr_FR.UTF-8; Windows has French_France.

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

class ScopedDecimalCommaLocale
{
public:
    ScopedDecimalCommaLocale()
    {
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        // POSIX names, then the Windows C runtime's.
        for (const auto* name : { "fr_FR.UTF-8", "fr_FR.utf8", "de_DE.UTF-8", "de_DE.utf8", "French_France.1252",
                                  "German_Germany.1252" })
        {
            if (std::setlocale(LC_ALL, name) == nullptr)
                continue;
            const auto cppLocale = cppLocaleFor(name);
            if (std::string(std::localeconv()->decimal_point) == ","
                && std::use_facet<std::numpunct<char>>(cppLocale).decimal_point() == ',')
            {
                previousC = previous;
                previousCpp = std::locale::global(cppLocale);
                active = name;
                return;
            }
            std::setlocale(LC_ALL, previous.c_str());
        }
    }

    ~ScopedDecimalCommaLocale()
    {
        if (active == nullptr)
            return;
        std::locale::global(previousCpp);
        std::setlocale(LC_ALL, previousC.c_str());
    }

    ScopedDecimalCommaLocale(const ScopedDecimalCommaLocale&) = delete;
    ScopedDecimalCommaLocale& operator=(const ScopedDecimalCommaLocale&) = delete;

    // The locale in force, or nullptr when none with a decimal comma is installed.
    const char* name() const { return active; }

private:
    struct DecimalComma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };

    // The C++ locale of that name, or, where the C++ library knows no named locales but "C"
    // (libstdc++ on Windows), the classic one writing numbers with a decimal comma.
    static std::locale cppLocaleFor(const char* name)
    {
        try
        {
            return std::locale(name);
        }
        catch (const std::runtime_error&)
        {
            return std::locale(std::locale::classic(), new DecimalComma);
        }
    }

    const char* active = nullptr;
    std::string previousC;
    std::locale previousCpp;
};
