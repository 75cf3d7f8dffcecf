#include "engine/base/descriptor.h"
#include "engine/job/failure.h"
#include "engine/job/input.h"
#include "engine/page/neterror.h"
#include "tests/support/temporaryfolder.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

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
    void fragmentsAndQueries_data();
    void fragmentsAndQueries();
    void whatIsNoFileWithAFragmentIsAnAddress();
    void fileAddresses_data();
    void fileAddresses();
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
    QTest::newRow("a file of another machine") << u"file://server/share/page.html"_s;
    QTest::newRow("a file's name that ends early") << u"file:///etc/hostname%00.html"_s;
    QTest::newRow("a folder by its address") << u"file:///etc"_s;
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
    for (const char *path :
         {"/dev/null", "/dev/zero", "/dev/stdin", "/dev/fd/0", "/proc/self/fd/0", "/proc/self/comm",
          "/proc/self/environ", "/proc/version", "/proc/self/cwd/page.html", "/proc/self/root@/page.html",
          "/sys/kernel/uevent_seqnum", "@/pipe", "@/socket", "@/link to a pipe", "@/link to a device",
          "@/link to a process", "@/links/version", "@/link to a descriptor", "@/folder link/fd/0"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void InputTest::whatIsNoOrdinaryFileIsRefused()
{
    QFETCH(QString, path);
    const TemporaryFolder folder;
    const QString before = QDir::currentPath();
    // Whatever the standard input of this test is: to the browser it is another file.
    const QByteArray page = QFile::encodeName(folder.write(u"page.html"_s, "x"));
    const Descriptor held(::dup(STDIN_FILENO));
    const Descriptor opened(::open(page.constData(), O_RDONLY));
    QVERIFY(::dup2(opened.get(), STDIN_FILENO) == STDIN_FILENO);
    QCOMPARE(::mkfifo(QFile::encodeName(folder.path(u"pipe"_s)).constData(), 0600), 0);
    QCOMPARE(::mknod(QFile::encodeName(folder.path(u"socket"_s)).constData(), S_IFSOCK | 0600, 0), 0);
    for (const auto &[name, target] :
         {std::pair("link to a pipe", "pipe"), std::pair("link to a device", "/dev/null"),
          std::pair("link to a process", "/proc/self/status"), std::pair("links", "/proc"),
          std::pair("link to a descriptor", "/dev/stdin"), std::pair("folder link", "/proc/self")})
        QVERIFY(QFile::link(QLatin1String(target), folder.path(QLatin1String(name))));
    QVERIFY(QDir::setCurrent(folder.path()));
    path.replace(u"@"_s, folder.path());
    const QString byPath = refusalOf(path);
    const QString withFragment = refusalOf(path + u"#x"_s);
    const QString byAddress = refusalOf(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    const QString byOtherAddress = refusalOf(
        u"FILE://localhost"_s + QString::fromLatin1(QUrl::toPercentEncoding(path, "/")) + u"?a#b"_s);
    QDir::setCurrent(before);
    QVERIFY(::dup2(held.get(), STDIN_FILENO) == STDIN_FILENO);
    for (const QString &reason : {byPath, withFragment, byAddress, byOtherAddress})
        QVERIFY2(reason.contains(u"is no ordinary file"_s), qPrintable(reason));
}

void InputTest::fragmentsAndQueries_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("rest");
    QTest::newRow("fragment") << u"page.html#part"_s << u"page.html"_s << u"#part"_s;
    QTest::newRow("query") << u"page.html?a=1"_s << u"page.html"_s << u"?a=1"_s;
    QTest::newRow("both") << u"page.html?a=1&b=%20#part"_s << u"page.html"_s << u"?a=1&b=%20#part"_s;
    QTest::newRow("a question in the fragment") << u"page.html#a?b#c"_s << u"page.html"_s << u"#a?b#c"_s;
    QTest::newRow("empty ones") << u"page.html?#"_s << u"page.html"_s << u"?#"_s;
    QTest::newRow("a path in the query") << u"page.html?u=/a/b.html"_s << u"page.html"_s << u"?u=/a/b.html"_s;
    QTest::newRow("an address in the query")
        << u"page.html?u=http://a.b/#c"_s << u"page.html"_s << u"?u=http://a.b/#c"_s;
    QTest::newRow("in a folder") << u"sub/page.html#part"_s << u"sub/page.html"_s << u"#part"_s;
    QTest::newRow("from here") << u"./page.html#part"_s << u"page.html"_s << u"#part"_s;
    QTest::newRow("a folder with a #") << u"c#/page.html#part"_s << u"c#/page.html"_s << u"#part"_s;
    QTest::newRow("a folder with a ?") << u"why?/page.html?a#b"_s << u"why?/page.html"_s << u"?a#b"_s;
    QTest::newRow("a name with blanks and %")
        << u"100% of it.html#part"_s << u"100% of it.html"_s << u"#part"_s;
    QTest::newRow("a name that looks encoded") << u"%41.html?x"_s << u"%41.html"_s << u"?x"_s;
    QTest::newRow("a name with letters") << u"日本 ä.html#ü"_s << u"日本 ä.html"_s << u"#ü"_s;
    QTest::newRow("a file of that very name") << u"page.html#very"_s << u"page.html#very"_s << QString();
    QTest::newRow("a file of that very name, and more")
        << u"page.html#very#part"_s << u"page.html#very"_s << u"#part"_s;
    QTest::newRow("a file with a query's name")
        << u"page.html?v=2#part"_s << u"page.html?v=2"_s << u"#part"_s;
}

void InputTest::fragmentsAndQueries()
{
    QFETCH(QString, input);
    QFETCH(QString, file);
    QFETCH(QString, rest);
    const TemporaryFolder folder;
    for (const char *name : {"page.html", "sub/page.html", "c#/page.html", "why?/page.html",
                             "100% of it.html", "%41.html", "日本 ä.html", "page.html#very", "page.html?v=2"})
        folder.write(QString::fromUtf8(name), "x");
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const Address relative = resolveInput(input);
    QDir::setCurrent(before);
    const Address absolute = resolveInput(folder.path() + u'/' + input);
    for (const Address &address : {relative, absolute}) {
        QVERIFY(address.isFile);
        QVERIFY2(address.url.endsWith(rest), qPrintable(address.url));
        const QUrl url(address.url.chopped(rest.size()), QUrl::StrictMode);
        QVERIFY(!url.hasQuery() && !url.hasFragment());
        QCOMPARE(QDir::cleanPath(url.toLocalFile()), folder.path(file));
    }
    QCOMPARE(relative.shown, input);
}

void InputTest::whatIsNoFileWithAFragmentIsAnAddress()
{
    const TemporaryFolder folder;
    folder.makeFolder(u"example.com"_s);
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const Address address = resolveInput(u"example.com/#part"_s);
    const Address other = resolveInput(u"#part"_s);
    QDir::setCurrent(before);
    QCOMPARE(address.url, u"http://example.com/#part"_s);
    QVERIFY(!other.isFile);
    QVERIFY(refusalOf(folder.path(u"missing.html#part"_s)).contains(u"no file"_s));
}

void InputTest::fileAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("rest");
    for (const char *address :
         {"file://@/a b.html", "file://@/a%20b.html", "FILE://@/a%20b.html", "file:@/a%20b.html",
          "file://localhost@/a%20b.html", "file://LOCALHOST@/a%20b.html"})
        QTest::newRow(address) << QString::fromLatin1(address) << u"@/a b.html"_s << QString();
    QTest::newRow("query and fragment")
        << u"file://@/a%20b.html?x=%20#y"_s << u"@/a b.html"_s << u"?x=%20#y"_s;
    QTest::newRow("a # in the name") << u"file://@/c%23.html#d"_s << u"@/c#.html"_s << u"#d"_s;
    QTest::newRow("a missing file") << u"file://@/missing.html"_s << u"@/missing.html"_s << QString();
}

void InputTest::fileAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, path);
    QFETCH(QString, rest);
    const TemporaryFolder folder;
    folder.write(u"a b.html"_s, "x");
    folder.write(u"c#.html"_s, "x");
    const Address resolved = resolveInput(address.replace(u"@"_s, folder.path()));
    QVERIFY(resolved.isFile);
    QCOMPARE(resolved.url,
             QUrl::fromLocalFile(path.replace(u"@"_s, folder.path())).toString(QUrl::FullyEncoded) + rest);
    QCOMPARE(resolved.shown, address);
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
    // The message for a range of error numbers is used only for those without a message of their own.
    QVERIFY(explainNetworkError(u"net::ERR_CONNECTION_RESET"_s).startsWith(u"the connection broke"_s));
    QVERIFY(explainNetworkError(u"net::ERR_CERT_DATE_INVALID"_s).contains(u"out of date"_s));
    QVERIFY(explainNetworkError(u"net::ERR_CERT_WEAK_KEY"_s).contains(u"certificate is wrong"_s));
    QCOMPARE(explainNetworkError(u"net::ERR_NEVER_HEARD_OF"_s), u"net::ERR_NEVER_HEARD_OF"_s);
    QCOMPARE(explainNetworkError(u""_s), u""_s);
}

QTEST_GUILESS_MAIN(InputTest)
#include "tst_input.moc"
