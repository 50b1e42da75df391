// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz driver's mutator: the same seed gives the same inputs (a run can be repeated), no input
// outgrows the bound, and well-formed inputs reach the extreme values that break readers.
#include "fuzz_mutator.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>

using namespace paceloom::fuzz;
using namespace Qt::StringLiterals;

namespace {

std::vector<std::uint8_t> seedInput(const QString &name)
{
    QFile f(QStringLiteral(PACELOOM_FUZZ_SEEDS) + u'/' + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return {bytes.begin(), bytes.end()};
}

std::vector<std::vector<std::uint8_t>> mutants(std::uint64_t seed, std::size_t maxLength, int count)
{
    Mutator mutator(seed, maxLength);
    mutator.addToCorpus(seedInput(u"plan_json/track.json"_s));
    mutator.addToCorpus(seedInput(u"settings_file/all-keys.ini"_s));
    std::vector<std::vector<std::uint8_t>> out;
    for (int i = 0; i < count; ++i)
        out.push_back(mutator.next());
    return out;
}

}  // namespace

class TestFuzzMutator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(!seedInput(u"plan_json/track.json"_s).empty()); }

    void sameSeedSameInputs()
    {
        const auto first = mutants(42, 1 << 16, 500);
        QVERIFY(first == mutants(42, 1 << 16, 500));
        QVERIFY(first != mutants(43, 1 << 16, 500));
    }

    void bounded_data()
    {
        QTest::addColumn<int>("maxLength");
        QTest::newRow("shorter than the seeds") << 100;
        QTest::newRow("a little longer") << 2000;
    }

    void bounded()
    {
        QFETCH(int, maxLength);
        for (const auto &input : mutants(7, std::size_t(maxLength), 3000))
            QVERIFY2(input.size() <= std::size_t(maxLength), qPrintable(QString::number(input.size())));
    }

    // Some mutants stay a whole plan with a number at the edge of a double: the inputs that found
    // the endless track lap and the wrapped coordinates.
    void reachesExtremeNumbersInWellFormedPlans()
    {
        bool extreme = false;
        for (const auto &input : mutants(1, 1 << 18, 20000)) {
            const QJsonObject plan =
                QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(input.data()), qsizetype(input.size())))
                    .object();
            const QJsonObject track = plan.value(u"track"_s).toObject();
            for (const QString &key : track.keys()) {
                const double v = track.value(key).toDouble();
                if (track.size() == 4 && plan.contains(u"seed"_s) && std::abs(v) >= 1e300)
                    extreme = true;
            }
            if (extreme)
                break;
        }
        QVERIFY(extreme);
    }
};

QTEST_GUILESS_MAIN(TestFuzzMutator)
#include "tst_fuzz_mutator.moc"
