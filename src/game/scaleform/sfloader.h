#pragma once

// The Flash movie loader of a locale (movies and their fonts are chosen by the locale). One
// loader, created by the "UI System" start-up step. Main thread.

#include <string>

class SFLoader
{
public:
    // False when a loader exists already.
    static bool Create(const std::string& locale);
    static void Destroy();
    // Null before Create and after Destroy.
    static SFLoader* Instance();

    const std::string& GetLocale() const { return m_locale; }

private:
    explicit SFLoader(std::string locale) : m_locale(std::move(locale)) {}

    std::string m_locale;
};
