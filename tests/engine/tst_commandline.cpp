#include "engine/cli/commandline.h"
#include "engine/cli/help.h"
#include "engine/job/failure.h"
#include "engine/job/papersizes.h"
#include "tests/support/invocation.h"
#include "tests/support/temporaryfolder.h"

#include <QProcess>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;
using Check = std::function<bool(const Job &)>;
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(Answer)

namespace
{

/// Reads the arguments; the failure's message if they are refused.
std::variant<Request, QString> parsed(const Invocation &invocation)
{
    try {
        return parseCommandLine(invocation);
    } catch (const Failure &failure) {
        if (failure.code() != ExitCode::BadArguments)
            return u"refused with another exit code"_s;
        return failure.message();
    }
}

std::variant<Request, QString> parsed(const QStringList &arguments)
{
    return parsed(invocationOf(arguments));
}

const Job *jobIn(const std::variant<Request, QString> &outcome)
{
    const auto *request = std::get_if<Request>(&outcome);
    return request ? std::get_if<Job>(request) : nullptr;
}

QByteArray reasonIn(const std::variant<Request, QString> &outcome)
{
    const auto *reason = std::get_if<QString>(&outcome);
    return reason ? reason->toUtf8() : QByteArray();
}

/// In MiB: of the machine, or of the control group that bounds this process.
int memoryBound()
{
    const QByteArray machine = contentOf(u"/proc/meminfo"_s);
    const QByteArray total = machine.mid(machine.indexOf("MemTotal:") + 9).simplified();
    bool isBounded = false;
    const auto group = contentOf(u"/sys/fs/cgroup/memory.max"_s).trimmed().toLongLong(&isBounded) >> 20;
    const int whole = total.left(total.indexOf(' ')).toInt() >> 10;
    return isBounded ? static_cast<int>(std::min<qint64>(group, whole)) : whole;
}

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void optionsReachTheJob_data();
    void optionsReachTheJob();
    void severalInputsAreJoined_data();
    void severalInputsAreJoined();
    void aPartHasNoOptionsForTheWhole();
    void standardInputIsPartOfTheInvocation();
    void withoutOptionsTheJobHasTheDefaults();
    void everythingAtOnce();
    void refused_data();
    void refused();
    void refusalNamesWhatWasMeant_data();
    void refusalNamesWhatWasMeant();
    void refusalIsOneLine();
    void bytesThatAreNoTextAreRefused_data();
    void bytesThatAreNoTextAreRefused();
    void pathsBeginInTheFolder();
    void refusalHidesSecrets_data();
    void refusalHidesSecrets();
    void variablesHoldForOptionsThatAreNotGiven_data();
    void variablesHoldForOptionsThatAreNotGiven();
    void refusedVariablesAreNamed();
    void answersWinOverTheRest_data();
    void answersWinOverTheRest();
    void everyOptionIsThereOnce();
    void examplesCanBeRun_data();
    void examplesCanBeRun();
    void choicesAreTaken_data();
    void choicesAreTaken();
    void helpHasEveryOptionInItsGroup();
    void helpIsInColumns();
    void helpNamesEveryPaper();
};

void CommandLineTest::optionsReachTheJob_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Check>("check");
    const auto row = [](const char *name, const QStringList &options, const Check &check) {
        QTest::newRow(name) << options + QStringList{u"in"_s, u"out"_s} << check;
    };
    row("page size", {u"--page-size"_s, u"A5"_s},
        [](const Job &job) { return job.paper == paperSizeByName(u"A5"_s); });
    row("page size in small letters", {u"--page-size"_s, u"comm10e"_s},
        [](const Job &job) { return job.paper == paperSizeByName(u"Comm10E"_s); });
    row("page size in millimetres", {u"--page-size"_s, u"100x50mm"_s}, [](const Job &job) {
        return job.paper && qRound(job.paper->width()) == 283 && qRound(job.paper->height()) == 142;
    });
    row("margins", {u"--margin"_s, u"1pt 2pt 3pt"_s},
        [](const Job &job) { return job.margins == QMarginsF(2, 1, 2, 3); });
    row("margins in several units, one of them none", {u"--margin"_s, u"20pt 0 100.8px 3.05in"_s},
        [](const Job &job) { return job.margins == QMarginsF(219.6, 20, 0, 75.6); });
    row("ranges of pages", {u"--pages"_s, u"1-3, 7,9-"_s},
        [](const Job &job) { return job.pageRanges == u"1-3,7,9-"_s; });
    row("for the screen", {u"--media"_s, u"SCREEN"_s}, [](const Job &job) { return job.screenMedia; });
    row("for paper", {u"--media"_s, u"screen"_s, u"--media"_s, u"print"_s},
        [](const Job &job) { return !job.screenMedia; });
    row("viewport", {u"--viewport"_s, u"1280x800"_s},
        [](const Job &job) { return job.viewport == QSize(1280, 800); });
    row("style sheets", {u"--stylesheet"_s, u"a"_s, u"--stylesheet"_s, u"b"_s}, [](const Job &job) {
        return job.styleSheets.size() == 2 && job.styleSheets[0].name == u"a"_s &&
               job.styleSheets[1].name == u"b"_s;
    });
    row("headers", {u"--header"_s, u"A: b: c "_s, u"--header"_s, u"x-empty:"_s, u"--header"_s, u"@file"_s},
        [](const Job &job) {
            return job.headers.size() == 2 && job.headers[0].name == u"A"_s &&
                   job.headers[0].value == u"b: c"_s && job.headers[1].value.isEmpty() &&
                   job.headerFiles.value(0).name == u"file"_s && !job.headersEverywhere;
        });
    row("cookies", {u"--cookie-jar"_s, u"a"_s, u"--cookie-jar"_s, u"b"_s, u"--header-everywhere"_s},
        [](const Job &job) { return job.cookieJars.size() == 2 && job.headersEverywhere; });
    row("user agent", {u"--user-agent"_s, u"Mine/1.0 (x; y)"_s},
        [](const Job &job) { return job.userAgent == u"Mine/1.0 (x; y)"_s; });
    row("languages", {u"--language"_s, u"de-AT, de,zh-Hant-TW"_s}, [](const Job &job) {
        return job.languages == QStringList{u"de-AT"_s, u"de"_s, u"zh-Hant-TW"_s};
    });
    row("time zone", {u"--time-zone"_s, u"America/Argentina/Buenos_Aires"_s},
        [](const Job &job) { return job.timeZone == u"America/Argentina/Buenos_Aires"_s; });
    row("time zone of one word", {u"--time-zone"_s, u"UTC"_s},
        [](const Job &job) { return job.timeZone == u"UTC"_s; });
    row("a single page", {u"--single-page"_s}, [](const Job &job) { return job.singlePage; });
    row("landscape", {u"--orientation"_s, u"Landscape"_s},
        [](const Job &job) { return job.orientation == PaperOrientation::Landscape; });
    row("portrait", {u"--orientation"_s, u"Portrait"_s},
        [](const Job &job) { return job.orientation == PaperOrientation::Portrait; });
    row("one copy", {u"--copies"_s, u"1"_s}, [](const Job &job) { return job.copies == 1; });
    row("ten copies", {u"--copies"_s, u"10"_s}, [](const Job &job) { return job.copies == 10; });
    row("least font size", {u"--minimum-font-size"_s, u"5"_s},
        [](const Job &job) { return job.minimumFontSize == 5; });
    row("largest font size", {u"--minimum-font-size"_s, u"72"_s},
        [](const Job &job) { return job.minimumFontSize == 72; });
    row("title", {u"--title"_s, u"A title"_s}, [](const Job &job) { return job.title == u"A title"_s; });
    row("empty title", {u"--title"_s, u""_s}, [](const Job &job) { return job.title == u""_s; });
    row("title of one blank", {u"--title"_s, u" "_s}, [](const Job &job) { return job.title == u" "_s; });
    row("title that looks like an option", {u"--title"_s, u"--grayscale"_s},
        [](const Job &job) { return job.title == u"--grayscale"_s && !job.grayscale; });
    row("title that is --help", {u"--title"_s, u"--help"_s},
        [](const Job &job) { return job.title == u"--help"_s; });
    row("title that is --", {u"--title"_s, u"--"_s}, [](const Job &job) { return job.title == u"--"_s; });
    row("user name", {u"--username"_s, u"zoë"_s}, [](const Job &job) { return job.userName == u"zoë"_s; });
    row("password", {u"--password"_s, u"-p"_s},
        [](const Job &job) { return job.password == u"-p"_s && !job.proxy; });
    row("proxy", {u"-p"_s, u"socks5://host:1080"_s},
        [](const Job &job) { return job.proxy && job.proxy->server == u"socks5://host:1080"_s; });
    row("no external links", {u"--disable-external-links"_s},
        [](const Job &job) { return !job.externalLinks; });
    row("grayscale", {u"--grayscale"_s}, [](const Job &job) { return job.grayscale; });
    row("no scripts", {u"--disable-javascript"_s}, [](const Job &job) { return !job.javaScript; });
    row("no images", {u"--no-images"_s}, [](const Job &job) { return !job.images; });
    row("no background", {u"--no-background"_s}, [](const Job &job) { return !job.background; });
    row("low quality", {u"--lowquality"_s}, [](const Job &job) { return job.lowQuality; });
    row("whole seconds", {u"--timeout"_s, u"5"_s},
        [](const Job &job) { return job.timeout == std::chrono::seconds(5); });
    row("parts of a second", {u"--timeout"_s, u"0.25"_s},
        [](const Job &job) { return job.timeout == std::chrono::milliseconds(250); });
    row("how long to wait", {u"--max-wait"_s, u"0.5"_s},
        [](const Job &job) { return job.maximumWait == std::chrono::milliseconds(500); });
    row("memory", {u"--max-memory"_s, u"512"_s}, [](const Job &job) { return job.maximumMemory == 512; });
    row("largest output", {u"--max-output"_s, u"4095"_s},
        [](const Job &job) { return job.maximumOutput == 4095; });
    row("of two the last",
        {u"--page-size"_s, u"A3"_s, u"--copies"_s, u"7"_s, u"--page-size"_s, u"A4"_s, u"--copies"_s, u"2"_s},
        [](const Job &job) { return job.paper == paperSizeByName(u"A4"_s) && job.copies == 2; });
    row("a flag given twice", {u"--grayscale"_s, u"--grayscale"_s},
        [](const Job &job) { return job.grayscale; });
    row("the end of the options", {u"--grayscale"_s, u"--"_s}, [](const Job &job) { return job.grayscale; });
    row("nothing at all", {}, [](const Job &job) { return job.input == u"in"_s && job.output == u"out"_s; });

    QTest::newRow("options after the names")
        << QStringList{u"in"_s, u"out"_s, u"--grayscale"_s, u"--copies"_s, u"3"_s}
        << Check([](const Job &job) {
               return job.input == u"in"_s && job.output == u"out"_s && job.grayscale && job.copies == 3;
           });
    QTest::newRow("options between the names")
        << QStringList{u"in"_s, u"--grayscale"_s, u"out"_s} << Check([](const Job &job) {
               return job.input == u"in"_s && job.output == u"out"_s && job.grayscale;
           });
    QTest::newRow("names that begin with a dash")
        << QStringList{u"--"_s, u"-in"_s, u"--out"_s}
        << Check([](const Job &job) { return job.input == u"-in"_s && job.output == u"--out"_s; });
    QTest::newRow("a second -- is a name")
        << QStringList{u"--"_s, u"--"_s, u"out"_s}
        << Check([](const Job &job) { return job.input == u"--"_s && job.output == u"out"_s; });
    QTest::newRow("a lone dash is a name")
        << QStringList{u"-"_s, u"out"_s} << Check([](const Job &job) { return job.input == u"-"_s; });
    QTest::newRow("a double quote in a title")
        << QStringList{u"--title"_s, u"6\" of \\ 100%"_s, u"in"_s, u"out"_s}
        << Check([](const Job &job) { return job.title == u"6\" of \\ 100%"_s; });
}

void CommandLineTest::optionsReachTheJob()
{
    QFETCH(QStringList, arguments);
    QFETCH(Check, check);
    const auto outcome = parsed(arguments);
    QVERIFY2(jobIn(outcome), reasonIn(outcome).constData());
    QVERIFY(check(*jobIn(outcome)));
}

void CommandLineTest::severalInputsAreJoined_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("lists");
    QTest::newRow("two") << QStringList{u"a"_s, u"b"_s, u"out"_s} << QStringList{u"a"_s, u"b"_s}
                         << QStringList();
    QTest::newRow("the same twice") << QStringList{u"a"_s, u"a"_s, u"out"_s} << QStringList{u"a"_s, u"a"_s}
                                    << QStringList();
    QTest::newRow("options between") << QStringList{u"a"_s,        u"--grayscale"_s, u"b"_s,
                                                    u"--copies"_s, u"2"_s,           u"out"_s}
                                     << QStringList{u"a"_s, u"b"_s} << QStringList();
    QTest::newRow("after --") << QStringList{u"--"_s, u"--a"_s, u"--grayscale"_s, u"out"_s}
                              << QStringList{u"--a"_s, u"--grayscale"_s} << QStringList();
    QTest::newRow("a list") << QStringList{u"--input-list"_s, u"list"_s, u"out"_s} << QStringList()
                            << QStringList{u"list"_s};
    QTest::newRow("one and two lists")
        << QStringList{u"--input-list"_s, u"list"_s, u"a"_s, u"--input-list"_s, u"-"_s, u"out"_s}
        << QStringList{u"a"_s} << QStringList{u"list"_s, u"-"_s};
    QTest::newRow("standard input among them") << QStringList{u"a"_s, u"-"_s, u"--base-url"_s, u"x"_s, u"-"_s}
                                               << QStringList{u"a"_s, u"-"_s} << QStringList();
}

void CommandLineTest::severalInputsAreJoined()
{
    QFETCH(QStringList, arguments);
    const auto outcome = parsed(arguments);
    QVERIFY2(std::holds_alternative<Request>(outcome), reasonIn(outcome).constData());
    const auto *joining = std::get_if<Joining>(&std::get<Request>(outcome));
    QVERIFY(joining);
    QTEST(joining->inputs, "inputs");
    QTEST(joining->whole.inputLists, "lists");
    QCOMPARE(joining->whole.output, arguments.last());
    QCOMPARE(joining->whole.input, QString());
}

void CommandLineTest::aPartHasNoOptionsForTheWhole()
{
    const QStringList arguments{u"--title"_s,
                                u"--copies"_s,
                                u"--copies"_s,
                                u"3"_s,
                                u"a"_s,
                                u"--disable-external-links"_s,
                                u"--strict"_s,
                                u"--title"_s,
                                u"x"_s,
                                u"--password"_s,
                                u"x"_s,
                                u"b"_s,
                                u"--input-list"_s,
                                u"l"_s,
                                u"--base-url"_s,
                                u"y"_s,
                                u"-"_s,
                                u"out"_s};
    const auto outcome = parsed(arguments);
    QVERIFY2(std::holds_alternative<Request>(outcome), reasonIn(outcome).constData());
    const Joining joining = std::get<Joining>(std::get<Request>(outcome));
    QCOMPARE(joining.whole.copies, 3);
    QCOMPARE(joining.whole.title, u"x"_s);
    QVERIFY(!joining.whole.externalLinks);

    Invocation part = invocationOf({});
    part.isPart = true;
    part.arguments = joining.partArguments;
    part.arguments.insert(part.arguments.end(), {"--", "b", "out"});
    const auto partOutcome = parsed(part);
    const Job *job = jobIn(partOutcome);
    QVERIFY2(job, reasonIn(partOutcome).constData());
    QVERIFY(job->isPart && job->strict && job->externalLinks && !job->title);
    QCOMPARE(job->copies, 1);
    QCOMPARE(job->password, u"x"_s);
    QCOMPARE(job->input, u"b"_s);
}

void CommandLineTest::standardInputIsPartOfTheInvocation()
{
    Invocation invocation = invocationOf({u"-"_s, u"out"_s});
    const auto withoutDocument = parsed(invocation);
    QVERIFY(jobIn(withoutDocument) && !jobIn(withoutDocument)->document);
    invocation.document = "<p>";
    const auto withDocument = parsed(invocation);
    QVERIFY(jobIn(withDocument));
    QCOMPARE(jobIn(withDocument)->document, QByteArray("<p>"));
}

void CommandLineTest::withoutOptionsTheJobHasTheDefaults()
{
    const auto outcome = parsed({u"in"_s, u"out"_s});
    const Job *job = jobIn(outcome);
    QVERIFY(job);
    QVERIFY(!job->paper && !job->orientation && !job->title);
    QCOMPARE(job->copies, 1);
    QCOMPARE(job->minimumFontSize, 0);
    QVERIFY(job->userName.isEmpty() && job->password.isEmpty() && !job->proxy);
    QVERIFY(job->externalLinks && job->javaScript && job->images && job->background);
    QVERIFY(!job->grayscale && !job->lowQuality);
    QCOMPARE(job->timeout, std::chrono::seconds(60));
    QCOMPARE(job->maximumWait, std::chrono::seconds(30));
    QCOMPARE(job->maximumMemory, std::clamp(memoryBound() / 2, 2048, 1048576));
    QCOMPARE(job->maximumOutput, 1024);
}

void CommandLineTest::everythingAtOnce()
{
    const auto outcome = parsed({u"--page-size"_s,
                                 u"Tabloid"_s,
                                 u"--copies"_s,
                                 u"10"_s,
                                 u"--orientation"_s,
                                 u"Landscape"_s,
                                 u"--minimum-font-size"_s,
                                 u"72"_s,
                                 u"--title"_s,
                                 u"t"_s,
                                 u"--username"_s,
                                 u"u"_s,
                                 u"--password"_s,
                                 u"w"_s,
                                 u"-p"_s,
                                 u"h:1"_s,
                                 u"--disable-external-links"_s,
                                 u"--grayscale"_s,
                                 u"--disable-javascript"_s,
                                 u"--no-images"_s,
                                 u"--lowquality"_s,
                                 u"--no-background"_s,
                                 u"in"_s,
                                 u"out"_s});
    const Job *job = jobIn(outcome);
    QVERIFY2(job, reasonIn(outcome).constData());
    QVERIFY(job->paper && job->orientation && job->title && job->copies == 10 && job->minimumFontSize == 72);
    QVERIFY(job->userName == u"u"_s && job->password == u"w"_s && job->proxy &&
            job->proxy->server == u"http://h:1"_s);
    QVERIFY(!job->externalLinks && job->grayscale && !job->javaScript && !job->images && job->lowQuality &&
            !job->background);
    QCOMPARE(job->input, u"in"_s);
    QCOMPARE(job->output, u"out"_s);
}

void CommandLineTest::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    // What the reason must name.
    QTest::addColumn<QString>("named");
    const auto row = [](const char *name, const QStringList &options, const QString &named) {
        QTest::newRow(name) << options + QStringList{u"in"_s, u"out"_s} << named;
    };
    row("unknown option", {u"--margin"_s}, u"--margin"_s);
    row("option in other letters", {u"--Grayscale"_s}, u"--Grayscale"_s);
    row("half an option", {u"--gray"_s}, u"--gray"_s);
    row("short option", {u"-g"_s}, u"-g"_s);
    row("value joined on", {u"--copies=2"_s}, u"--copies"_s);
    for (const char *name :
         {"--page-size", "--orientation", "--copies", "--minimum-font-size", "--title", "--username",
          "--password", "-p", "--timeout", "--max-wait", "--max-memory", "--max-output"}) {
        QTest::addRow("no value for %s", name)
            << QStringList{u"in"_s, u"out"_s, QLatin1String(name)} << QString(QLatin1String(name));
    }
    for (const char *name : {"--copies", "--minimum-font-size"}) {
        for (const char *value :
             {"", " ", "0", "-1", "1.5", "1e1", "0x2", "two", "1001", "99999999999", "2 2", "٣"}) {
            QTest::addRow("%s '%s'", name, value)
                << QStringList{QLatin1String(name), QString::fromUtf8(value), u"in"_s, u"out"_s}
                << QString(QLatin1String(name));
        }
    }
    for (const char *name : {"--timeout", "--max-wait"}) {
        for (const char *value :
             {"", "0", "-1", "0.0", "nan", "inf", "-inf", "86401", "1e99", "soon", "5s"}) {
            QTest::addRow("%s '%s'", name, value)
                << QStringList{QLatin1String(name), QLatin1String(value), u"in"_s, u"out"_s}
                << QString(QLatin1String(name));
        }
    }
    for (const char *name : {"--max-memory", "--max-output"}) {
        for (const char *value : {"", "0", "-1", "0.5", "1048577", "2G"}) {
            QTest::addRow("%s '%s'", name, value)
                << QStringList{QLatin1String(name), QString::fromUtf8(value), u"in"_s, u"out"_s}
                << QString(QLatin1String(name));
        }
    }
    for (const char *value :
         {"",          "A10",       "B11",        "A",          "A 4",         " A4",
          "210x297",   "Custom",    "Default",    "9x297pt",    "297x9pt",     "14401x20pt",
          "210x297m",  "210*297mm", "210mmx297",  "-210x297mm", "210 x 297mm", "1e2x1e2mm",
          "nanxinfmm", "x",         "210x297mmm", "٢x٣cm"}) {
        QTest::addRow("--page-size '%s'", value)
            << QStringList{u"--page-size"_s, QString::fromUtf8(value), u"in"_s, u"out"_s} << u"--page-size"_s;
    }
    for (const char *value : {"", " ", "5", "-5mm", "5%", "auto", "1mm,2mm", "1mm 2mm 3mm 4mm 5mm", "mm",
                              "1e2mm", "1 mm", "99999mm", "1mm;"}) {
        QTest::addRow("--margin '%s'", value)
            << QStringList{u"--margin"_s, QLatin1String(value), u"in"_s, u"out"_s} << u"--margin"_s;
    }
    QTest::newRow("margins as wide as the paper")
        << QStringList{u"--page-size"_s, u"A5"_s, u"--margin"_s, u"0 74mm"_s, u"in"_s, u"out"_s}
        << u"--margin"_s;
    for (const char *value : {"", ",", "0", "1,", ",1", "0-2", "3-2", "-3", "1--2", "1-2-3", "1;2", "a",
                              "1.5", "1 2", "9999999", "+1", "odd"}) {
        QTest::addRow("--pages '%s'", value)
            << QStringList{u"--pages"_s, QLatin1String(value), u"in"_s, u"out"_s} << u"--pages"_s;
    }
    for (const char *value :
         {"", "1280", "x800", "0x800", "1280x0", "-1x5", "1280x800px", "1e3x800", "16385x1"}) {
        QTest::addRow("--viewport '%s'", value)
            << QStringList{u"--viewport"_s, QLatin1String(value), u"in"_s, u"out"_s} << u"--viewport"_s;
    }
    for (const char *value : {"", "all", "speech", "screen,print"}) {
        QTest::addRow("--media '%s'", value)
            << QStringList{u"--media"_s, QLatin1String(value), u"in"_s, u"out"_s} << u"--media"_s;
    }
    for (const char *value :
         {"", "x", "@", ": x", "A b: x", "A: b\nC: d", "A: b\r", "Host: x", "content-length: 5",
          "Transfer-Encoding: chunked", "A\xc3\xa4: b", "Connection: x"}) {
        QTest::addRow("--header '%s'", QByteArray(value).simplified().constData())
            << QStringList{u"--header"_s, QString::fromUtf8(value), u"in"_s, u"out"_s} << u"--header"_s;
    }
    for (const char *value : {"", " ", "a\nb", "a\x7f"}) {
        QTest::addRow("--user-agent '%s'", QByteArray(value).simplified().constData())
            << QStringList{u"--user-agent"_s, QLatin1String(value), u"in"_s, u"out"_s} << u"--user-agent"_s;
    }
    for (const char *value : {"", "d", "de,", "de;q=0.5", "de_AT", "*", "German language"}) {
        QTest::addRow("--language '%s'", QByteArray(value).simplified().constData())
            << QStringList{u"--language"_s, QLatin1String(value), u"in"_s, u"out"_s} << u"--language"_s;
    }
    for (const char *value : {"", "Nowhere", "Europe", "Europe/", "europe/vienna", "UTC+01:00", "+01:00",
                              "/etc/passwd", "../zoneinfo/UTC", "posix/UTC", "Europe/Vienna "}) {
        QTest::addRow("--time-zone '%s'", value)
            << QStringList{u"--time-zone"_s, QLatin1String(value), u"in"_s, u"out"_s} << u"--time-zone"_s;
    }
    for (const char *name : {"--stylesheet", "--script", "--cookie-jar"}) {
        QTest::addRow("%s without a name", name)
            << QStringList{QLatin1String(name), u""_s, u"in"_s, u"out"_s} << QString(QLatin1String(name));
    }
    for (const char *value : {"", "0", "Sideways", "Land scape"}) {
        QTest::addRow("--orientation '%s'", value)
            << QStringList{u"--orientation"_s, QLatin1String(value), u"in"_s, u"out"_s} << u"--orientation"_s;
    }
    QTest::newRow("no arguments") << QStringList() << u"no input"_s;
    QTest::newRow("options alone") << QStringList{u"--grayscale"_s} << u"no input"_s;
    QTest::newRow("-- alone") << QStringList{u"--"_s} << u"no input"_s;
    QTest::newRow("empty input") << QStringList{u""_s, u"out"_s} << u"no input"_s;
    QTest::newRow("no output") << QStringList{u"in"_s} << u"no output"_s;
    QTest::newRow("empty output") << QStringList{u"in"_s, u""_s} << u"no output"_s;
    QTest::newRow("an empty input among others") << QStringList{u"in"_s, u""_s, u"out"_s} << u"no input"_s;
    QTest::newRow("an address as the output")
        << QStringList{u"http://a/"_s, u"http://b/"_s, u"https://ann:x@c/"_s} << u"no output"_s;
    QTest::newRow("a list alone") << QStringList{u"--input-list"_s, u"list"_s} << u"no output"_s;
    QTest::newRow("a base for a file")
        << QStringList{u"--base-url"_s, u"/"_s, u"in"_s, u"out"_s} << u"--base-url"_s;
    QTest::newRow("a bad number before a good one")
        << QStringList{u"--copies"_s, u"x"_s, u"--copies"_s, u"2"_s, u"in"_s, u"out"_s} << u"--copies"_s;
}

void CommandLineTest::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const auto outcome = parsed(arguments);
    QVERIFY(std::holds_alternative<QString>(outcome));
    QVERIFY2(reasonIn(outcome).contains(named.toUtf8()), reasonIn(outcome).constData());
}

void CommandLineTest::refusalNamesWhatWasMeant_data()
{
    QTest::addColumn<QString>("argument");
    // Null if nothing is to be guessed.
    QTest::addColumn<QByteArray>("advice");
    QTest::newRow("half an option") << u"--gray"_s << QByteArray("did you mean --grayscale?");
    QTest::newRow("a letter too much") << u"--titles"_s << QByteArray("did you mean --title?");
    QTest::newRow("a letter too few") << u"--coies"_s << QByteArray("did you mean --copies?");
    QTest::newRow("two letters changed about") << u"--grayscael"_s << QByteArray("did you mean --grayscale?");
    QTest::newRow("capitals") << u"--Page-Size"_s << QByteArray("did you mean --page-size?");
    QTest::newRow("the beginning of two") << u"--disable"_s << QByteArray();
    QTest::newRow("nothing alike") << u"--watermark"_s << QByteArray();
    QTest::newRow("a letter") << u"-g"_s << QByteArray();
    QTest::newRow("two dashes") << u"---"_s << QByteArray();
    QTest::newRow("value joined on") << u"--copies=2"_s << QByteArray("next argument: --copies N");
    QTest::newRow("password joined on")
        << u"--password=secret"_s << QByteArray("next argument: --password TEXT");
    QTest::newRow("proxy joined on") << u"-phost:1"_s << QByteArray("next argument: -p PROXY");
    QTest::newRow("half of --help") << u"--hel"_s << QByteArray("did you mean --help?");
    QTest::newRow("value for one that takes none") << u"--grayscale=yes"_s << QByteArray();
}

void CommandLineTest::refusalNamesWhatWasMeant()
{
    QFETCH(QString, argument);
    QFETCH(QByteArray, advice);
    const QByteArray reason = reasonIn(parsed({argument, u"in"_s, u"out"_s}));
    if (advice.isNull())
        QVERIFY2(reason.startsWith("there is no option") && !reason.contains("did you mean"),
                 reason.constData());
    else
        QVERIFY2(reason.contains(advice), reason.constData());
}

void CommandLineTest::refusalIsOneLine()
{
    for (const QStringList &arguments : {QStringList{u"--a\nb"_s}, QStringList{u"--copies"_s, u"a\r\nb"_s},
                                         QStringList{u"--copies"_s, u"\x1b[2J\x2028"_s},
                                         QStringList{u"--page-size"_s, QString(100000, u'x')}}) {
        const QByteArray reason = reasonIn(parsed(arguments));
        QVERIFY(!reason.isEmpty());
        QVERIFY(!reason.contains('\n') && !reason.contains('\r') && !reason.contains('\x1b'));
        QVERIFY(reason.size() < 2000);
    }
}

void CommandLineTest::bytesThatAreNoTextAreRefused_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("named");
    const auto row = [](const char *name, const QByteArrayList &arguments, const QByteArray &named) {
        QTest::newRow(name) << arguments << named;
    };
    row("title", {"--title", "Z\xfcrich", "in", "out"}, "the value of --title");
    row("half a character at the end", {"--title", "Z\xc3", "in", "out"}, "the value of --title");
    row("half of a pair", {"--title", "\xed\xa0\x80", "in", "out"}, "the value of --title");
    row("password", {"--password", "hunter2\xff", "in", "out"}, "the value of --password");
    row("input", {"Z\xfcrich.html", "out"}, "rich.html");
    row("input with credentials", {"http://user:hunter2@host/\xff", "out"}, "host");
    row("output", {"in", "\xff.pdf"}, ".pdf");
    row("option", {"--\xff", "in", "out"}, "--");
}

void CommandLineTest::bytesThatAreNoTextAreRefused()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, named);
    Invocation invocation = invocationOf({});
    for (const QByteArray &argument : arguments)
        invocation.arguments.push_back(argument.toStdString());
    const QByteArray reason = reasonIn(parsed(invocation));
    QVERIFY2(reason.contains("is not text in UTF-8") && reason.contains(named), reason.constData());
    QVERIFY(!reason.contains("hunter2"));
}

void CommandLineTest::pathsBeginInTheFolder()
{
    Invocation invocation = invocationOf({u"in"_s, u"out"_s});
    invocation.folder = "/töp/a b";
    const auto outcome = parsed(invocation);
    QVERIFY(jobIn(outcome));
    QCOMPARE(jobIn(outcome)->folder, u"/töp/a b"_s);
    QCOMPARE(jobIn(outcome)->input, u"in"_s);
}

void CommandLineTest::refusalHidesSecrets_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("password joined on") << QStringList{u"--password=hunter2"_s, u"in"_s, u"out"_s};
    QTest::newRow("proxy joined on") << QStringList{u"-p=http://user:hunter2@host:1"_s, u"in"_s, u"out"_s};
    QTest::newRow("proxy joined on without a sign")
        << QStringList{u"-phttp://user:hunter2@host:1"_s, u"in"_s, u"out"_s};
    QTest::newRow("a header that is none") << QStringList{u"--header"_s, u"Ahunter2"_s, u"in"_s, u"out"_s};
    QTest::newRow("header joined on") << QStringList{u"--header=A: hunter2"_s, u"in"_s, u"out"_s};
    QTest::newRow("password joined on to a slip") << QStringList{u"--passwort=hunter2"_s, u"in"_s, u"out"_s};
    QTest::newRow("slash in the password of a bad proxy")
        << QStringList{u"-p"_s, u"http://user:a/hunter2@two words"_s, u"in"_s, u"out"_s};
    QTest::newRow("password joined on without a sign")
        << QStringList{u"--passwordhunter2"_s, u"in"_s, u"out"_s};
    QTest::newRow("user name joined on") << QStringList{u"--usernamehunter2"_s, u"in"_s, u"out"_s};
}

void CommandLineTest::refusalHidesSecrets()
{
    QFETCH(QStringList, arguments);
    const QByteArray reason = reasonIn(parsed(arguments));
    QVERIFY(!reason.isEmpty());
    QVERIFY2(!reason.contains("hunter2"), reason.constData());
}

void CommandLineTest::variablesHoldForOptionsThatAreNotGiven_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Check>("check");
    const auto row = [](const char *name, const QStringList &options, const Check &check) {
        QTest::newRow(name) << options + QStringList{u"in"_s, u"out"_s} << check;
    };
    row("no arguments", {}, [](const Job &job) {
        return job.userName == u"ann"_s && job.password == u"-p"_s && job.proxy &&
               job.proxy->server == u"http://host:1"_s;
    });
    row("one argument", {u"--password"_s, u"b"_s},
        [](const Job &job) { return job.userName == u"ann"_s && job.password == u"b"_s && job.proxy; });
    row("all arguments", {u"-p"_s, u"h:2"_s, u"--username"_s, u"bob"_s, u"--password"_s, u""_s},
        [](const Job &job) {
            return job.userName == u"bob"_s && job.password.isEmpty() && job.proxy->server == u"http://h:2"_s;
        });
    row("the name of an option as a value", {u"--title"_s, u"--password"_s},
        [](const Job &job) { return job.password == u"-p"_s; });
    row("after the end of the options", {u"--"_s}, [](const Job &job) { return job.password == u"-p"_s; });
}

void CommandLineTest::variablesHoldForOptionsThatAreNotGiven()
{
    QFETCH(QStringList, arguments);
    QFETCH(Check, check);
    Invocation invocation = invocationOf(arguments);
    invocation.variables = {
        {"QUIRELLE_USERNAME", "ann"}, {"QUIRELLE_PASSWORD", "-p"}, {"QUIRELLE_PROXY", "host:1"}};
    const auto outcome = parsed(invocation);
    QVERIFY2(jobIn(outcome), reasonIn(outcome).constData());
    QVERIFY(check(*jobIn(outcome)));
}

void CommandLineTest::refusedVariablesAreNamed()
{
    Invocation invocation = invocationOf({u"in"_s, u"out"_s});
    invocation.variables = {{"QUIRELLE_PROXY", "http://user:hunter2@two words"}};
    QByteArray reason = reasonIn(parsed(invocation));
    QVERIFY2(reason.startsWith("QUIRELLE_PROXY takes") && !reason.contains("hunter2"), reason.constData());
    invocation.variables = {{"QUIRELLE_PASSWORD", "hunter2\xff"}};
    reason = reasonIn(parsed(invocation));
    QVERIFY2(reason.startsWith("QUIRELLE_PASSWORD is not text") && !reason.contains("hunter2"),
             reason.constData());
}

void CommandLineTest::answersWinOverTheRest_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("--help") << QStringList{u"--help"_s} << Answer::Help;
    QTest::newRow("--help after names") << QStringList{u"in"_s, u"out"_s, u"--help"_s} << Answer::Help;
    QTest::newRow("--version") << QStringList{u"--version"_s} << Answer::Version;
    QTest::newRow("--version with a name too few") << QStringList{u"in"_s, u"--version"_s} << Answer::Version;
    QTest::newRow("--check") << QStringList{u"--check"_s} << Answer::Check;
    QTest::newRow("the first of both") << QStringList{u"--version"_s, u"--help"_s} << Answer::Version;
}

void CommandLineTest::answersWinOverTheRest()
{
    QFETCH(QStringList, arguments);
    QFETCH(Answer, answer);
    const auto outcome = parsed(arguments);
    const auto *request = std::get_if<Request>(&outcome);
    QVERIFY2(request, reasonIn(outcome).constData());
    QVERIFY(std::holds_alternative<Answer>(*request));
    QCOMPARE(std::get<Answer>(*request), answer);
}

void CommandLineTest::everyOptionIsThereOnce()
{
    QStringList names;
    QList<OptionGroup> groups;
    for (const Option &option : allOptions()) {
        names += QString::fromUtf8(option.name);
        if (groups.isEmpty() || groups.last() != option.group)
            groups += option.group;
        QCOMPARE(findOption(names.last()), &option);
        QVERIFY2(!option.answer == (option.apply != nullptr), option.name);
    }
    QCOMPARE(names.removeDuplicates(), 0);
    QVERIFY2(std::is_sorted(groups.begin(), groups.end()) && groups.size() == 7,
             "the options of a group stand together");
}

void CommandLineTest::examplesCanBeRun_data()
{
    QTest::addColumn<QStringList>("example");
    for (const Option &option : allOptions())
        QTest::newRow(option.name) << QProcess::splitCommand(QString::fromUtf8(option.example));
}

void CommandLineTest::examplesCanBeRun()
{
    QFETCH(QStringList, example);
    QVERIFY(example.contains(QLatin1String(QTest::currentDataTag())));
    const auto outcome = parsed(example);
    QVERIFY2(std::holds_alternative<Request>(outcome), reasonIn(outcome).constData());
}

void CommandLineTest::choicesAreTaken_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("choice");
    for (const Option &option : allOptions()) {
        for (const QString &choice : option.choices ? option.choices() : QStringList())
            QTest::addRow("%s %s", option.name, qPrintable(choice))
                << QString::fromUtf8(option.name) << choice;
    }
}

void CommandLineTest::choicesAreTaken()
{
    QFETCH(QString, option);
    QFETCH(QString, choice);
    const auto outcome = parsed({option, choice, u"in"_s, u"out"_s});
    QVERIFY2(jobIn(outcome), reasonIn(outcome).constData());
}

void CommandLineTest::helpHasEveryOptionInItsGroup()
{
    const QString help = helpText();
    for (const QString &line : help.split(u'\n'))
        QVERIFY2(line.size() <= 79, qPrintable(line));
    for (const Option &option : allOptions()) {
        const QString group =
            help.section(u"\n%1:\n"_s.arg(titleOf(option.group)), 1).section(u"\n\n"_s, 0, 0);
        const qsizetype at = group.indexOf(u"  %1  "_s.arg(signatureOf(option)));
        QVERIFY2(at >= 0, option.name);
        // Where its text is wrapped it goes on below its beginning.
        QVERIFY2(group.mid(at).simplified().contains(QString::fromUtf8(option.help)), option.name);
    }
    for (int code = 0; code <= 6; ++code)
        QVERIFY(help.section(u"Exit code:"_s, 1).contains(u"\n  %1  "_s.arg(code)));
    QVERIFY(help.startsWith(u"Usage: quirelle [options] INPUT... OUTPUT\n"_s));
    QVERIFY(help.contains(u", or - for standard output\n"_s));
    QVERIFY(help.endsWith(u'\n') && !help.endsWith(u"\n\n"_s));
}

void CommandLineTest::helpIsInColumns()
{
    const QString help = helpText();
    qsizetype column = 0;
    for (const Option &option : allOptions())
        column = std::max(column, signatureOf(option).size() + 4);
    QStringList titles;
    QString previous;
    for (const QString &line : help.section(u"\n\n"_s, 1).section(u"\nExit code:"_s, 0, 0).split(u'\n')) {
        if (line.endsWith(u':') && !line.startsWith(u' ')) {
            QVERIFY2(previous.isEmpty(), qPrintable(line));
            titles += line;
        } else if (!line.isEmpty()) {
            QVERIFY2(line.size() > column && line[column] != u' ', qPrintable(line));
            QVERIFY2(line.mid(column - 2, 2) == u"  "_s, qPrintable(line));
            // A line is continued only if its next word does not fit.
            const bool isContinuation = line.startsWith(QString(column, u' '));
            const QString word = line.mid(column).section(u' ', 0, 0);
            QVERIFY2(!isContinuation || previous.size() + 1 + word.size() > 79, qPrintable(line));
        }
        previous = line;
    }
    QStringList expected;
    for (const Option &option : allOptions()) {
        const QString title = titleOf(option.group) + u':';
        if (!expected.contains(title))
            expected += title;
    }
    QCOMPARE(titles, expected);
}

void CommandLineTest::helpNamesEveryPaper()
{
    const QString help = helpText().simplified();
    QVERIFY(help.contains(u"A0 to A9, B0 to B10"_s));
    for (const PaperSize &size : paperSizes) {
        const QString name = QString::fromUtf8(size.name.data(), static_cast<qsizetype>(size.name.size()));
        if (name[0] == u'A' || name[0] == u'B')
            continue;
        QVERIFY2(help.contains(name), qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
