// Switches parts of the C locale to German (de_DE.UTF-8) for one scope:
// LC_NUMERIC, whose decimal separator is a comma, so tests show that numbers
// are read and written with a point whatever the locale; LC_CTYPE and
// LC_MESSAGES, so tests see the system's texts in the user's language and
// character set. The machine may have no such locale installed: then one is
// compiled once with localedef into a folder of the test's own.
#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The reason a test gives when it cannot run.
inline constexpr const char kNoCommaLocale[] =
    "skipped: no locale with a decimal comma (de_DE.UTF-8 is not installed and localedef could not make it)";
inline constexpr const char kNoGermanMessages[] =
    "skipped: no German system texts (de_DE.UTF-8 or glibc's German translations are missing)";

class GermanLocale {
public:
    explicit GermanLocale(std::initializer_list<int> categories)
    {
        for (int category : categories)
            saved_.emplace_back(category, std::setlocale(category, nullptr));
        active_ = setAll() || (Compile() && setAll());
    }
    ~GermanLocale()
    {
        for (const auto &[category, old] : saved_)
            std::setlocale(category, old.c_str());
    }
    GermanLocale(const GermanLocale &) = delete;
    GermanLocale &operator=(const GermanLocale &) = delete;
    bool active() const { return active_; }

private:
    bool setAll()
    {
        for (const auto &entry : saved_)
            if (!std::setlocale(entry.first, "de_DE.UTF-8"))
                return false;
        return true;
    }
    static bool Compile()
    {
        static QTemporaryDir folder;
        static const bool made = [] {
            if (!folder.isValid())
                return false;
            const QString target = folder.path() + "/de_DE.UTF-8";
            const int code = QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", target});
            // localedef reports warnings with code 1 and still writes the locale.
            return (code == 0 || code == 1) && QFileInfo(target).isDir();
        }();
        if (made)
            setenv("LOCPATH", folder.path().toLocal8Bit().constData(), 1);
        return made;
    }

    std::vector<std::pair<int, std::string>> saved_;
    bool active_ = false;
};

class CommaLocale {
public:
    CommaLocale() : locale_({LC_NUMERIC})
    {
        active_ = locale_.active() && std::localeconv()->decimal_point[0] == ',';
    }
    bool active() const { return active_; }

private:
    GermanLocale locale_;
    bool active_ = false;
};
