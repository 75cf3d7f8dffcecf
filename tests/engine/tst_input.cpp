#include "engine/job/failure.h"
#include "engine/job/input.h"
#include "engine/page/neterror.h"
#include "tests/support/temporaryfolder.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

/// The reason why an input is refused with the exit code for pages that cannot be loaded; null if it is not.
QString refusalOf(const QString &input)
{
    try {
        resolveInput(input);
    } catch (const Failure &failure) {
        return failure.code() == ExitCode::NotLoaded ? failure.message() : QString();
    }
    return {};
}

} // namespace

class InputTest : public QObject
{
    Q_OBJECT

private slots:
    void filesBecomeFileAddresses_data();
    void filesBecomeFileAddresses();
    void relativePathsAreMeantFromHere();
    void aFileGoesBeforeAnAddressOfItsName();
    void addressesKeepOrGetTheirScheme_data();
    void addressesKeepOrGetTheirScheme();
    void credentialsAreNotShown();
    void refused_data();
    void refused();
    void foldersAreRefused();
    void whatIsNoOrdinaryFileIsRefused_data();
    void whatIsNoOrdinaryFileIsRefused();
    void unreadableFilesAreRefused();
    void networkErrorsAreExplained();
};

void InputTest::filesBecomeFileAddresses_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"plain.html",
                             "with blanks  two.html",
                             "#1.html",
                             "a#b?c=d&e.html",
                             "100%.html",
                             "%41.html",
                             "a\\b.html",
                             "semi;colon.html",
                             "quote\"'`.html",
                             "[x]{y}.html",
                             "ä ö ü é.html",
                             "日本語 🌊.html",
                             "http:example.html",
                             "-dash.html",
                             "line\nbreak.html",
                             "tab\t.html",
                             "~.html",
                             "a:b@c.html",
                             "no extension",
                             ".hidden.html",
                             "UPPER.HTM",
                             "a|b^c<d>.html",
                             "..%2f..html"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void InputTest::filesBecomeFileAddresses()
{
    QFETCH(QString, name);
    const TemporaryFolder folder;
    const QString path = folder.write(name, "x");
    const Address address = resolveInput(path);
    QVERIFY(address.isFile);
    QCOMPARE(address.shown, path);
    QVERIFY2(address.url.startsWith(u"file:///"_s), qPrintable(address.url));
    QCOMPARE(QUrl(address.url, QUrl::StrictMode).toLocalFile(), path);
    for (const QChar c : {u'#', u'?', u' ', u'\\', u'\n', u'\t', u'"'})
        QVERIFY2(!address.url.contains(c), qPrintable(address.url));
}

void InputTest::relativePathsAreMeantFromHere()
{
    const TemporaryFolder folder;
    const QString path = folder.write(u"sub/page.html"_s, "x");
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    for (const char *input : {"sub/page.html", "./sub/page.html", "sub/../sub/page.html", "sub//page.html"}) {
        const Address address = resolveInput(QLatin1String(input));
        QCOMPARE(QDir::cleanPath(QUrl(address.url).toLocalFile()), path);
    }
    QDir::setCurrent(before);
}

void InputTest::aFileGoesBeforeAnAddressOfItsName()
{
    const TemporaryFolder folder;
    folder.write(u"example.com"_s, "x");
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const Address address = resolveInput(u"example.com"_s);
    QDir::setCurrent(before);
    QVERIFY(address.isFile);
}

void InputTest::addressesKeepOrGetTheirScheme_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("url");
    QTest::newRow("http") << u"http://example.com/a?b#c"_s << u"http://example.com/a?b#c"_s;
    QTest::newRow("https") << u"https://example.com"_s << u"https://example.com"_s;
    QTest::newRow("capitals") << u"HTTP://EXAMPLE.com"_s << u"HTTP://EXAMPLE.com"_s;
    QTest::newRow("no scheme") << u"www.example.com/a"_s << u"http://www.example.com/a"_s;
    QTest::newRow("no scheme, with a port") << u"localhost:8080"_s << u"http://localhost:8080"_s;
    QTest::newRow("no scheme, port and path") << u"localhost:8080/a:b"_s << u"http://localhost:8080/a:b"_s;
    QTest::newRow("no scheme, port and query") << u"localhost:80?q"_s << u"http://localhost:80?q"_s;
    QTest::newRow("IPv4") << u"127.0.0.1:81/x"_s << u"http://127.0.0.1:81/x"_s;
    QTest::newRow("IPv6") << u"[::1]:81/x"_s << u"http://[::1]:81/x"_s;
    QTest::newRow("blanks around it") << u"  example.com \n"_s << u"http://example.com"_s;
    QTest::newRow("an address in the query")
        << u"example.com/?u=https://a.b/"_s << u"http://example.com/?u=https://a.b/"_s;
    QTest::newRow("letters of other scripts") << u"bücher.example/ä"_s << u"http://bücher.example/ä"_s;
}

void InputTest::addressesKeepOrGetTheirScheme()
{
    QFETCH(QString, input);
    QFETCH(QString, url);
    const Address address = resolveInput(input);
    QCOMPARE(address.url, url);
    QVERIFY(!address.isFile);
}

void InputTest::credentialsAreNotShown()
{
    const Address address = resolveInput(u"http://user:hunter2@example.com/page"_s);
    QCOMPARE(address.url, u"http://example.com/page"_s);
    QCOMPARE(address.userName, u"user"_s);
    QCOMPARE(address.password, u"hunter2"_s);
    QCOMPARE(address.shown, u"http://example.com/page"_s);
}

void InputTest::refused_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("missing absolute file") << u"/no/such/file.html"_s;
    QTest::newRow("missing relative file") << u"./no-such-file.html"_s;
    QTest::newRow("missing file further up") << u"../no-such-file.html"_s;
    QTest::newRow("javascript:") << u"javascript:alert(1)"_s;
    QTest::newRow("data:") << u"data:text/html,hello"_s;
    QTest::newRow("about:") << u"about:blank"_s;
    QTest::newRow("the browser's own pages") << u"chrome://version"_s;
    QTest::newRow("ftp") << u"ftp://example.com/"_s;
    QTest::newRow("mailto") << u"mailto:someone@example.com"_s;
    QTest::newRow("view-source") << u"view-source:http://example.com"_s;
    QTest::newRow("blob") << u"blob:http://example.com/1"_s;
    QTest::newRow("capitals") << u"JavaScript:alert(1)"_s;
}

void InputTest::refused()
{
    QFETCH(QString, input);
    QVERIFY(!refusalOf(input).isNull());
}

void InputTest::foldersAreRefused()
{
    const TemporaryFolder folder;
    QVERIFY(refusalOf(folder.path()).contains(u"folder"_s));
    QVERIFY(refusalOf(u"."_s).contains(u"folder"_s));
}

void InputTest::whatIsNoOrdinaryFileIsRefused_data()
{
    QTest::addColumn<QString>("path");
    // To the browser these are its own, and empty.
    for (const char *path : {"/dev/null", "/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void InputTest::whatIsNoOrdinaryFileIsRefused()
{
    QFETCH(QString, path);
    QVERIFY(refusalOf(path).startsWith(path + u" is no ordinary file"_s));
}

void InputTest::unreadableFilesAreRefused()
{
    const TemporaryFolder folder;
    const QString path = folder.write(u"secret.html"_s, "x");
    QVERIFY(QFile::setPermissions(path, {}));
    QFile::setPermissions(folder.path(),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    const bool isRoot = ::geteuid() == 0;
    // Nothing is unreadable for root.
    if (isRoot)
        QVERIFY(::setresuid(65534, 65534, 0) == 0);
    const QString reason = refusalOf(path);
    if (isRoot)
        QVERIFY(::setresuid(0, 0, 0) == 0);
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(reason.contains(u"permission denied"_s), qPrintable(reason));
}

void InputTest::networkErrorsAreExplained()
{
    QCOMPARE(explainNetworkError(u"net::ERR_NAME_NOT_RESOLVED"_s),
             u"no such host (net::ERR_NAME_NOT_RESOLVED)"_s);
    QVERIFY(explainNetworkError(u"net::ERR_CONNECTION_REFUSED"_s).startsWith(u"the host refused"_s));
    // A family is explained as such only where no member of it is.
    QVERIFY(explainNetworkError(u"net::ERR_CONNECTION_RESET"_s).startsWith(u"the connection broke"_s));
    QVERIFY(explainNetworkError(u"net::ERR_CERT_DATE_INVALID"_s).contains(u"out of date"_s));
    QVERIFY(explainNetworkError(u"net::ERR_CERT_WEAK_KEY"_s).contains(u"certificate is wrong"_s));
    QCOMPARE(explainNetworkError(u"net::ERR_NEVER_HEARD_OF"_s), u"net::ERR_NEVER_HEARD_OF"_s);
    QCOMPARE(explainNetworkError(u""_s), u""_s);
}

QTEST_GUILESS_MAIN(InputTest)
#include "tst_input.moc"
