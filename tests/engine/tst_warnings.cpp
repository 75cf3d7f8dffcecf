#include "engine/page/warnings.h"

#include <QTest>

using namespace Qt::StringLiterals;

/// What is said of a page that lacks something on paper, without a browser.
class WarningsTest : public QObject
{
    Q_OBJECT

private slots:
    void nothingWhereNothingIsWrong() { QCOMPARE(warningsFor({}), QStringList()); }
    void theRequestsOfAServerAreOneLine();
    void whatWasStillGoingOnComesFirst();
    void thereAreOnlySoMany();
    void credentialsAndLongAddressesAreLeftOut();
    void whatThePaperKeepsBack_data();
    void whatThePaperKeepsBack();
};

void WarningsTest::theRequestsOfAServerAreOneLine()
{
    PageProblems problems;
    for (int i = 0; i < 50; ++i)
        problems.failedRequests += {u"http://ads.example:8080/%1.js"_s.arg(i), u"no such host"_s};
    problems.failedRequests += {u"https://other.example/a.png"_s, u"the server answered 404"_s};
    problems.failedRequests += {u"file:///a/b.css"_s, u"there is no such file"_s};
    problems.failedRequests += {u"file:///a/c.css"_s, u"there is no such file"_s};
    QCOMPARE(
        warningsFor(problems),
        QStringList(
            {u"http://ads.example:8080/0.js is missing: no such host (and 49 more of ads.example:8080)"_s,
             u"https://other.example/a.png is missing: the server answered 404"_s,
             u"file:///a/b.css is missing: there is no such file (and 1 more of this machine's files)"_s}));
}

void WarningsTest::whatWasStillGoingOnComesFirst()
{
    PageProblems problems;
    problems.exceptions += u"Error: x"_s;
    problems.unfinished = QStringList({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s});
    QCOMPARE(warningsFor(problems),
             QStringList({u"printed before it was complete, still going on: a, b, c, 2 more"_s,
                          u"a script failed: Error: x"_s}));
}

void WarningsTest::thereAreOnlySoMany()
{
    PageProblems problems;
    for (int i = 0; i < 100; ++i) {
        problems.exceptions += u"Error: %1"_s.arg(i);
        problems.exceptions += u"Error: 0"_s;
    }
    const QStringList warnings = warningsFor(problems);
    QCOMPARE(warnings.size(), maximumWarnings);
    QCOMPARE(warnings.last(), u"and 91 more warnings"_s);
}

void WarningsTest::credentialsAndLongAddressesAreLeftOut()
{
    PageProblems problems;
    problems.failedRequests += {u"http://ann:secret@host/"_s + QString(1000, u'x'), u"no"_s};
    const QStringList warnings = warningsFor(problems);
    QCOMPARE(warnings.size(), 1);
    QVERIFY(!warnings[0].contains(u"secret"_s));
    QVERIFY(warnings[0].size() < 250);
}

void WarningsTest::whatThePaperKeepsBack_data()
{
    QTest::addColumn<Fit>("fit");
    QTest::addColumn<QString>("part");
    const auto row = [](const char *name, const QString &part, auto change) {
        Fit fit;
        change(fit);
        QTest::newRow(name) << fit << part;
    };
    row("fits", {}, [](Fit &) {});
    row("shrunk", {}, [](Fit &fit) { fit.shrinking = 9; });
    row("shrunk as far as possible", {}, [](Fit &fit) { fit.shrinking = maximumShrinking; });
    row("too wide", u"12.0 times"_s, [](Fit &fit) { fit.shrinking = 12; });
    row("small text", u"4.5 points"_s, [](Fit &fit) { fit.smallestText = 4.5; });
    row("as many elements as are tagged", {}, [](Fit &fit) { fit.elements = maximumTaggedElements; });
    row("too many elements", u"30001 elements"_s, [](Fit &fit) { fit.elements = maximumTaggedElements + 1; });
    row("hidden text", u"#box, main > div"_s, [](Fit &fit) {
        fit.hidingBoxes = {u"#box"_s, u"main > div"_s};
    });
}

void WarningsTest::whatThePaperKeepsBack()
{
    QFETCH(Fit, fit);
    QFETCH(QString, part);
    PageProblems problems;
    problems.fit = fit;
    const QStringList warnings = warningsFor(problems);
    QCOMPARE(warnings.size(), part.isEmpty() ? 0 : 1);
    QVERIFY2(part.isEmpty() || warnings[0].contains(part), qPrintable(warnings.value(0)));
}

QTEST_GUILESS_MAIN(WarningsTest)
#include "tst_warnings.moc"
