// SPDX-License-Identifier: GPL-3.0-or-later
// The language choice: how the desktop's variables decide, the stored key, and the catalogue
// that English installs (the core's own texts change with it).
#include "prefs/language.h"
#include "prefs/preferences.h"
#include "synthesis/generator.h"
#include "synthesis/models.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QThread>

#include <memory>

using namespace paceloom;
using namespace Qt::StringLiterals;

// Follows a language choice from its source to the texts it produces. The table-driven tests build
// an environment or an in-memory store for each row and compare the resulting code, while the
// later ones switch the catalogue of the running process and read the core's texts back. That
// catalogue is shared by the whole process and Qt Test runs the slots in declaration order, so a
// test that applies English has to end by applying Chinese. The switching tests count on starting
// from there.
class TstLanguage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once, then calls fromEnvironment for each row. An empty cell leaves the
    // variable out of the environment rather than setting it to empty text.
    void fromEnvironment_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing set") << "" << "" << "" << "" << "zh";
        QTest::newRow("C locale") << "" << "" << "" << "C.UTF-8" << "zh";
        QTest::newRow("POSIX") << "" << "POSIX" << "" << "" << "zh";
        QTest::newRow("Chinese desktop") << "" << "" << "" << "zh_CN.UTF-8" << "zh";
        QTest::newRow("Taiwanese desktop") << "" << "" << "" << "zh_TW.UTF-8" << "zh";
        QTest::newRow("English desktop") << "" << "" << "" << "en_GB.UTF-8" << "en";
        // A desktop that names some language other than Chinese gets English; the zh default is
        // kept for desktops that name none.
        QTest::newRow("German desktop reads English") << "" << "" << "" << "de_DE.UTF-8" << "en";
        QTest::newRow("LANGUAGE first") << "en" << "" << "" << "zh_CN.UTF-8" << "en";
        // LANGUAGE counts even though LANG is C, unlike in GNU gettext, which ignores LANGUAGE in
        // the C locale.
        QTest::newRow("LANGUAGE over a C locale") << "en_US" << "" << "" << "C" << "en";
        // The list is read left to right: fr has no catalogue, zh_CN gives zh, and the later en is
        // not reached.
        QTest::newRow("LANGUAGE list skips what is missing") << "fr:zh_CN:en" << "" << "" << "fr_FR.UTF-8" << "zh";
        // With no usable entry in LANGUAGE the decision passes to LANG. The check with an English
        // fallback shows that this zh comes from zh_CN and not from the default.
        QTest::newRow("LANGUAGE of none we have") << "fr:de" << "" << "" << "zh_CN.UTF-8" << "zh";
        QTest::newRow("LC_ALL over LANG") << "" << "en_US.UTF-8" << "" << "zh_CN.UTF-8" << "en";
        QTest::newRow("LC_MESSAGES over LANG") << "" << "" << "zh_CN.UTF-8" << "en_US.UTF-8" << "zh";
        QTest::newRow("modifier") << "" << "" << "" << "en_US.UTF-8@euro" << "en";
    }
    void fromEnvironment()
    {
        QFETCH(QString, language);
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        QProcessEnvironment env;
        const auto set = [&](const QString &name, const QString &value) {
            if (!value.isEmpty())
                env.insert(name, value);
        };
        set(u"LANGUAGE"_s, language);
        set(u"LC_ALL"_s, lcAll);
        set(u"LC_MESSAGES"_s, lcMessages);
        set(u"LANG"_s, lang);
        QCOMPARE(Language::fromEnvironment(env), expected);
        QCOMPARE(Language::effective(LanguageChoice::system, env), expected);
        // A choice of its own ignores the desktop.
        QCOMPARE(Language::effective(LanguageChoice::chinese, env), u"zh"_s);
        QCOMPARE(Language::effective(LanguageChoice::english, env), u"en"_s);
        // paceloom-cli's English stands in only where the desktop names no language.
        const bool named = QTest::currentDataTag() != QByteArrayLiteral("nothing set")
            && QTest::currentDataTag() != QByteArrayLiteral("C locale") && QTest::currentDataTag() != QByteArrayLiteral("POSIX");
        // The three tags above are the rows where the last argument decides, so they expect en
        // here although their column says zh. A new row that names no language must be added to
        // that condition, or this line will expect zh for it.
        QCOMPARE(Language::effective(LanguageChoice::system, env, Language::english), named ? expected : u"en"_s);
        QCOMPARE(Language::effective(LanguageChoice::chinese, env, Language::english), u"zh"_s);
    }

    void storedChoice_data()
    {
        // A QVariant column lets one table hold a missing key (invalid variant), text and an
        // integer.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << QVariant() << "system";
        QTest::newRow("zh") << QVariant(u"zh"_s) << "zh";
        QTest::newRow("en") << QVariant(u"en"_s) << "en";
        QTest::newRow("system") << QVariant(u"system"_s) << "system";
        // A code the app does not offer reads as system, so an unknown stored value cannot select
        // a language.
        QTest::newRow("unknown") << QVariant(u"fr"_s) << "system";
        QTest::newRow("not text") << QVariant(3) << "system";
    }
    void storedChoice()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        MemoryPreferences preferences;
        const QString key = QString::fromUtf16(Language::key);
        // The integer case is tested first because an integer variant is also valid and would
        // otherwise be stored as the text "3". An invalid variant writes nothing, which leaves the
        // key absent.
        if (stored.typeId() == QMetaType::Int)
            QVERIFY(preferences.setInteger(key, stored.toInt()));
        else if (stored.isValid())
            QVERIFY(preferences.setString(key, stored.toString()));
        QCOMPARE(Language::rawValue(Language::storedChoice(preferences)), expected);
    }

    void storeChoiceRoundTrips()
    {
        MemoryPreferences preferences;
        // One store serves all three rounds, so each write must replace the one before it.
        for (const LanguageChoice c : {LanguageChoice::english, LanguageChoice::chinese, LanguageChoice::system}) {
            QVERIFY(Language::storeChoice(preferences, c));
            // The raw text is checked apart from the read below, so a matching mistake in writing
            // and reading cannot cancel out. It also shows that system is stored as text, not by
            // removing the key.
            QCOMPARE(preferences.string(QString::fromUtf16(Language::key)), Language::rawValue(c));
            QCOMPARE(Language::storedChoice(preferences), c);
        }
    }

    // English installs the compiled catalogue; Chinese takes it out again. The core's texts follow.
    void applySwitchesTheCoreTexts()
    {
        // Holds only while no earlier test has left English applied.
        QCOMPARE(Language::current(), u"zh"_s);
        QCOMPARE(title(ActivityKind::indoorRun), u"室内跑步"_s);
        QVERIFY(Language::apply(u"en"_s));
        QCOMPARE(Language::current(), u"en"_s);
        QCOMPARE(title(ActivityKind::outdoorRun), u"Outdoor run"_s);
        QCOMPARE(title(ActivityKind::indoorRun), u"Treadmill run"_s);
        QCOMPARE(GenerationError::distanceTooLong().errorDescription(), u"Distance over 50 km"_s);
        // Applying the same language again changes nothing.
        QVERIFY(Language::apply(u"en"_s));
        QCOMPARE(title(ActivityKind::outdoorWalk), u"Outdoor walk"_s);
        // Besides testing the removal, this restores the state the next test starts from.
        QVERIFY(Language::apply(u"zh"_s));
        QCOMPARE(Language::current(), u"zh"_s);
        QCOMPARE(title(ActivityKind::outdoorRun), u"户外跑步"_s);
        QCOMPARE(GenerationError::distanceTooLong().errorDescription(), u"距离超过 50 公里"_s);
    }

    // A watcher hears each installation and removal of the catalogue, nothing else, and only while
    // its owner lives; one in another thread is never called.
    void watchChangesFollowsTheCatalogue()
    {
        // Held by pointer so that the owner can be destroyed midway while the list it fills lives
        // on.
        auto owner = std::make_unique<QObject>();
        QStringList heard;
        // The title is looked up during the call, so the recorded text shows whether the catalogue
        // was already switched when the watcher ran.
        Language::watchChanges(owner.get(), [&] { heard.append(title(ActivityKind::outdoorRun)); });
        QThread other;
        QObject stranger;
        // The move comes before the registration, so the watcher belongs to another thread from
        // the outset.
        stranger.moveToThread(&other);
        int strangerCalls = 0;
        Language::watchChanges(&stranger, [&] { ++strangerCalls; });

        QEvent locale(QEvent::LocaleChange);
        // sendEvent delivers before it returns, so the count can be checked at once.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &locale);
        QCOMPARE(heard.size(), 0);
        QVERIFY(Language::apply(u"en"_s));
        QCOMPARE(heard, QStringList{u"Outdoor run"_s});
        QVERIFY(Language::apply(u"en"_s));  // already installed: no change, no call
        QCOMPARE(heard.size(), 1);
        QVERIFY(Language::apply(u"zh"_s));
        QCOMPARE(heard, (QStringList{u"Outdoor run"_s, u"户外跑步"_s}));

        owner.reset();
        // Both calls are real changes, en then zh, so a watcher that outlived its owner would
        // raise the count from 2 to 4.
        QVERIFY(Language::apply(u"en"_s));
        QVERIFY(Language::apply(u"zh"_s));
        QCOMPARE(heard.size(), 2);
        QCOMPARE(strangerCalls, 0);
    }
};

// Creates a QCoreApplication without a GUI, which the event sent to the application instance
// needs; no display is required.
QTEST_GUILESS_MAIN(TstLanguage)
#include "tst_language.moc"
