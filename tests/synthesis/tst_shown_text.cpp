// SPDX-License-Identifier: GPL-3.0-or-later
// Outside values quoted in errors: cut to the limit with an ellipsis, never inside a character.
#include "synthesis/shown_text.h"

#include <QTest>

using namespace paceloom;
using namespace Qt::StringLiterals;

// One row per case goes through shownText: cut_data fills the table, and Qt Test calls cut once
// for each row. The limit counts characters and includes the ellipsis, so a cut text keeps limit −
// 1 of its own characters.
class TestShownText : public QObject {
    Q_OBJECT

private slots:
    void cut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("shown");

        QTest::newRow("empty") << QString() << 5 << QString();
        QTest::newRow("shorter") << u"abc"_s << 5 << u"abc"_s;
        QTest::newRow("exactly the limit") << u"abcde"_s << 5 << u"abcde"_s;
        // Six letters against five places: the ellipsis takes one place, so four letters stay.
        QTest::newRow("one over") << u"abcdef"_s << 5 << u"abcd…"_s;
        QTest::newRow("CJK counts per character") << u"户外跑步户外跑步"_s << 5 << u"户外跑步…"_s;
        // 🏃 is two UTF-16 units: it counts once, whole or not at all.
        QTest::newRow("pair kept whole at the limit") << u"ab🏃"_s << 3 << u"ab🏃"_s;
        QTest::newRow("pair before the cut") << u"a🏃bc"_s << 3 << u"a🏃…"_s;
        // Two places are left before the ellipsis; the pair is the third character, so both of its
        // units go.
        QTest::newRow("pair at the cut") << u"ab🏃c"_s << 3 << u"ab…"_s;
        QTest::newRow("lone surrogate is one character") << u"ab"_s + QChar(0xD83D) + u"cd"_s << 4
                                                   << u"ab"_s + QChar(0xD83D) + u"…"_s;
        // The ellipsis appears even where the limit leaves no room for it.
        QTest::newRow("limit below one shows the ellipsis") << u"abc"_s << 0 << u"…"_s;
    }

    void cut()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, shown);
        QCOMPARE(shownText(text, limit), shown);
    }
};

QTEST_GUILESS_MAIN(TestShownText)
#include "tst_shown_text.moc"
