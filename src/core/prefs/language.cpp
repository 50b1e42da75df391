// SPDX-License-Identifier: GPL-3.0-or-later
#include "language.h"

#include "files/user_folders.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTranslator>

namespace paceloom::Language {

using namespace Qt::StringLiterals;

namespace {

// The catalogue's place among this library's resources (qt_add_translations).
constexpr auto catalogue = u":/i18n/paceloom_en.qm";

// The application owns the translator; a pointer that clears itself when it goes.
QPointer<QTranslator> &installed()
{
    // One translator for the whole process. Null means that the Chinese source texts are shown;
    // apply() and current() take the state from here.
    static QPointer<QTranslator> translator;
    return translator;
}

// An event filter on the application object: installTranslator and removeTranslator send it
// QEvent::LanguageChange. A filter there sees every event of the thread, so it only compares
// two words before passing the event on.
class ChangeWatch final : public QObject {
public:
    // As a child of the owner the watch is deleted with it, and Qt drops a deleted filter, so the
    // callback does not outlive the owner.
    ChangeWatch(QObject *owner, std::function<void()> changed) : QObject(owner), m_changed(std::move(changed)) { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter also sees language events sent to other objects. Without the second test one
        // switch could call back several times.
        if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
            m_changed();
        return false;
    }

private:
    std::function<void()> m_changed;
};

// "zh_CN.UTF-8" → "zh"; "C.UTF-8", "POSIX" → "" (no language of its own).
QString languageOf(QStringView locale)
{
    QStringView name = locale;
    // Each cut keeps the front part, so the order of the marks does not matter. The cuts must come
    // before the test below, or "C.UTF-8" would not be seen as "C".
    for (const QChar stop : {u'.', u'@', u'_', u'-'}) {
        const qsizetype at = name.indexOf(stop);
        if (at >= 0)
            name = name.left(at);
    }
    if (name == u"C" || name == u"POSIX")
        return {};
    return name.toString().toLower();
}

}  // namespace

QString rawValue(LanguageChoice choice)
{
    // Without a default label the compiler can warn about a choice that has no case.
    switch (choice) {
    case LanguageChoice::chinese:
        return QString::fromUtf16(chinese);
    case LanguageChoice::english:
        return QString::fromUtf16(english);
    case LanguageChoice::system:
        break;
    }
    return u"system"_s;
}

std::optional<LanguageChoice> parseChoice(QStringView raw)
{
    // Compares with rawValue(), so each spelling exists once. A new choice must join this list to
    // be readable from the store.
    for (const LanguageChoice c : {LanguageChoice::system, LanguageChoice::chinese, LanguageChoice::english}) {
        if (raw == rawValue(c))
            return c;
    }
    return std::nullopt;
}

LanguageChoice storedChoice(const Preferences &preferences)
{
    const std::optional<QString> raw = preferences.string(QString::fromUtf16(key));
    // A missing entry and an unknown text both count as following the system.
    return raw ? parseChoice(*raw).value_or(LanguageChoice::system) : LanguageChoice::system;
}

bool storeChoice(Preferences &preferences, LanguageChoice choice)
{
    return preferences.setString(QString::fromUtf16(key), rawValue(choice));
}

QString fromEnvironment(const QProcessEnvironment &environment, QStringView neutral)
{
    // LANGUAGE lists languages by preference; one this app does not have is passed over.
    const QStringList wanted = environment.value(u"LANGUAGE"_s).split(u':', Qt::SkipEmptyParts);
    // "fr:en" passes over French and gives "en". If no entry fits, as with "fr" alone, the locale
    // variables below decide.
    for (const QString &entry : wanted) {
        const QString language = languageOf(entry);
        if (language == u"zh" || language == u"en")
            return language;
    }
    // The first variable that is not empty settles it: LC_ALL=C gives `neutral` even when LANG is
    // zh_CN.UTF-8. A named language other than Chinese, such as de_DE, gives English.
    for (const QString &name : {u"LC_ALL"_s, u"LC_MESSAGES"_s, u"LANG"_s}) {
        const QString locale = environment.value(name);
        if (locale.isEmpty())
            continue;
        const QString language = languageOf(locale);
        if (language.isEmpty())
            return neutral.toString();
        return language == u"zh" ? QString::fromUtf16(chinese) : QString::fromUtf16(english);
    }
    return neutral.toString();
}

QString effective(LanguageChoice choice, const QProcessEnvironment &environment, QStringView neutral)
{
    // An explicit choice returns before the environment is looked at.
    switch (choice) {
    case LanguageChoice::chinese:
        return QString::fromUtf16(chinese);
    case LanguageChoice::english:
        return QString::fromUtf16(english);
    case LanguageChoice::system:
        break;
    }
    return fromEnvironment(environment, neutral);
}

bool apply(const QString &language)
{
    QPointer<QTranslator> &translator = installed();
    if (language == u"en") {
        // English is already active. Installing again would stack a second translator and send
        // another language change.
        if (translator)
            return true;
        auto *english = new QTranslator(QCoreApplication::instance());
        // Loading comes before installing, so a missing catalogue leaves the present language
        // untouched and sends no event.
        if (!english->load(QString::fromUtf16(catalogue))) {
            delete english;
            return false;
        }
        QCoreApplication::installTranslator(english);
        translator = english;
        return true;
    }
    // A language other than "en" arrives here and means the source texts. With nothing installed
    // there is nothing to undo and no event is sent.
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        // Deleting the translator also clears the shared pointer, which makes current() answer
        // Chinese again.
        delete translator.data();
    }
    return true;
}

QString current() { return installed() ? QString::fromUtf16(english) : QString::fromUtf16(chinese); }

QString applyStored(const Preferences &preferences, QStringView neutral)
{
    // The outcome of apply() is not needed: current() goes by what is installed, so after a failed
    // load it reports Chinese and not the language asked for.
    apply(effective(storedChoice(preferences), QProcessEnvironment::systemEnvironment(), neutral));
    return current();
}

QString applyStoredIfAny(const std::function<const Preferences &()> &open, QStringView neutral)
{
    // Where SettingsPreferences keeps the standard file; opening that makes its folder.
    const QString config = UserFolders::location(UserFolders::Kind::config);
    // `open` is called only when the file exists, so a start without settings creates nothing. The
    // choice is then the system's, as storedChoice() gives for a missing entry.
    if (!config.isEmpty() && QFileInfo::exists(config + u"/Paceloom/Paceloom.ini"_s))
        return applyStored(open(), neutral);
    apply(effective(LanguageChoice::system, QProcessEnvironment::systemEnvironment(), neutral));
    return current();
}

void watchChanges(QObject *owner, std::function<void()> changed)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Qt needs a filter to live in the thread of the object it watches. In these cases no watch is
    // set and `changed` is not called.
    if (!app || !owner || owner->thread() != app->thread())
        return;
    app->installEventFilter(new ChangeWatch(owner, std::move(changed)));
}

}  // namespace paceloom::Language
