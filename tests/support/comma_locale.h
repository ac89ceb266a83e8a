// Switches parts of the C locale to German (de_DE.UTF-8) for one scope:
// LC_NUMERIC, whose decimal separator is a comma, so tests show that numbers
// are read and written with a point whatever the locale; LC_CTYPE and
// LC_MESSAGES, so tests see the system's texts in the user's language and
// character set. Another language and character set can be asked for
// (de_DE in ISO-8859-1, whose toupper and isalpha take bytes above 0x7F as
// letters; tr_TR in ISO-8859-9, whose toupper('i') is no 'I'), so tests show
// that texts are classed and folded the same whatever the locale. The
// machine may have no such locale installed: then one is compiled once with
// localedef into a folder of the test's own.
#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The reason a test gives when it cannot run.
inline constexpr const char kNoCommaLocale[] =
    "skipped: no locale with a decimal comma (de_DE.UTF-8 is not installed and localedef could not make it)";
inline constexpr const char kNoGermanMessages[] =
    "skipped: no German system texts (de_DE.UTF-8 or glibc's German translations are missing)";

inline constexpr const char kNoLatin1Locale[] =
    "skipped: no de_DE.ISO-8859-1 locale (not installed and localedef could not make it)";
inline constexpr const char kNoTurkishLocale[] =
    "skipped: no tr_TR.ISO-8859-9 locale (not installed and localedef could not make it)";

class ScopedLocale {
public:
    explicit ScopedLocale(std::initializer_list<int> categories, const char *language = "de_DE",
                          const char *charset = "UTF-8")
        : language_(language), charset_(charset), name_(language_ + "." + charset_)
    {
        for (int category : categories)
            saved_.emplace_back(category, std::setlocale(category, nullptr));
        active_ = setAll() || (Compile() && setAll());
    }
    ~ScopedLocale()
    {
        for (const auto &[category, old] : saved_)
            std::setlocale(category, old.c_str());
    }
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;
    bool active() const { return active_; }

private:
    bool setAll()
    {
        for (const auto &entry : saved_)
            if (!std::setlocale(entry.first, name_.c_str()))
                return false;
        return true;
    }
    bool Compile() const
    {
        static QTemporaryDir folder;
        static std::map<std::string, bool> compiled;
        const auto [entry, fresh] = compiled.try_emplace(name_, false);
        if (fresh && folder.isValid()) {
            const QString target = folder.path() + "/" + QString::fromStdString(name_);
            const int code = QProcess::execute("localedef", {"-i", QString::fromStdString(language_), "-f",
                                                             QString::fromStdString(charset_), target});
            // localedef reports warnings with code 1 and still writes the locale.
            entry->second = (code == 0 || code == 1) && QFileInfo(target).isDir();
        }
        const bool made = entry->second;
        if (made)
            setenv("LOCPATH", folder.path().toLocal8Bit().constData(), 1);
        return made;
    }

    std::string language_, charset_, name_;
    std::vector<std::pair<int, std::string>> saved_;
    bool active_ = false;
};
using GermanLocale = ScopedLocale;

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
