#include "tests/support/apache.h"
#include "tests/support/certificate.h"
#include "tests/support/engine.h"
#include "tests/support/pictures.h"
#include "tests/support/processes.h"
#include "tests/support/proxyserver.h"
#include "tests/support/silentserver.h"
#include "tests/support/waiting.h"
#include "tests/support/webserver.h"

#include <QTest>
#include <QUrl>

#include <netdb.h>

using namespace Qt::StringLiterals;

namespace
{

/// The names that a proxy can reach this machine by; a bare system may not know "localhost".
QList<const char *> loopbackHosts()
{
    addrinfo *found = nullptr;
    if (::getaddrinfo("localhost", nullptr, nullptr, &found) != 0)
        return {"127.0.0.1"};
    ::freeaddrinfo(found);
    return {"127.0.0.1", "localhost"};
}

QString proxyAt(int port, const QString &before = {})
{
    return before + u"127.0.0.1:%1"_s.arg(port);
}

QStringList through(const QString &proxy)
{
    return {u"-p"_s, proxy, u"--timeout"_s, u"30"_s};
}

} // namespace

/// Pages fetched through proxies, and over secure connections.
class ConvertProxyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void everythingGoesThroughAnHttpProxy_data();
    void everythingGoesThroughAnHttpProxy();
    void everythingGoesThroughASocksProxy();
    void filesNeedNoProxyButTheirPartsDo();
    void withoutTheOptionNoProxyIsUsed();
    void theBrowserItselfAsksForNothing();
    void aHostThatOnlyTheProxyKnows();
    void theProxyIsGivenItsPassword_data();
    void theProxyIsGivenItsPassword();
    void theProxyRefuses_data();
    void theProxyRefuses();
    void proxyAndServerBothAsk();
    void theServersPasswordIsNotForTheProxy();
    void theProxysPasswordIsNotForTheServer();
    void aProxyThatIsNotThere_data();
    void aProxyThatIsNotThere();
    void textsThatAreNoProxy_data();
    void textsThatAreNoProxy();
    void aSocksProxyCannotBeGivenAPassword();
    void secureConnections_data();
    void secureConnections();
    void secureConnectionsThroughAProxy_data();
    void secureConnectionsThroughAProxy();
    void aSecureConnectionBehindAProxyThatAsks();
    void aSecureProxy();
    void theSecretsShowNowhere();
    void cleanupTestCase();

private:
    Engine m_engine;
    TemporaryFolder m_folder;
    std::unique_ptr<WebServer> m_server;
};

void ConvertProxyTest::initTestCase()
{
    const QString accounts = m_folder.write(u"accounts"_s, basicAccount(u"user"_s, u"server-secret"_s));
    m_server = std::make_unique<WebServer>("location /closed/ { auth_basic realm; auth_basic_user_file " +
                                           QFile::encodeName(accounts) + "; }");
    for (const char *folder : {"", "closed/"}) {
        const QString there = QLatin1String(folder);
        m_server->write(there + u"style.css"_s, "p{color:#0a0;font-size:60px;font-weight:bold}");
        m_server->write(there + u"red.png"_s, plainPicture(Qt::red));
        m_server->write(there + u"part.txt"_s, "fetched");
        m_server->write(
            there + u"page.html"_s,
            "<!DOCTYPE html><link rel=icon href=data:,><link rel=stylesheet href=style.css><body>"
            "<p>IIIIII<img src=red.png>"
            "<script>fetch('part.txt').then(r=>r.text()).then(t=>document.body.append(t))</script>");
    }
}

/// What is missing of the page above in a PDF; empty if nothing is.
static QByteArray missingFrom(const PdfFile &pdf)
{
    const QImage page = pdf.picture();
    if (!pdf.text().contains(u"IIIIII"_s) || !pdf.text().contains(u"fetched"_s))
        return "text: " + pdf.text().toUtf8();
    if (!shows(QColor(0, 170, 0), page))
        return "the style sheet is missing";
    return shows(Qt::red, page) ? "" : "the picture is missing";
}

void ConvertProxyTest::everythingGoesThroughAnHttpProxy_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("host");
    for (const char *before : {"", "http://", "HTTP://"}) {
        for (const char *host : loopbackHosts())
            QTest::addRow("proxy %s, page at %s", *before ? before : "without a scheme", host)
                << QString(QLatin1String(before)) << QString(QLatin1String(host));
    }
}

void ConvertProxyTest::everythingGoesThroughAnHttpProxy()
{
    QFETCH(QString, before);
    QFETCH(QString, host);
    const HttpProxyServer proxy;
    const QString server = u"http://%1:%2/"_s.arg(host).arg(m_server->port());
    const qsizetype asked = m_server->requests().size();
    const Conversion conversion =
        m_engine.convert(server + u"page.html"_s, through(proxyAt(proxy.port(), before)));
    VERIFY_WRITTEN(conversion);
    QCOMPARE(missingFrom(conversion.pdf()), QByteArray());
    QStringList requests = proxy.requests();
    requests.sort();
    QStringList expected;
    for (const char *part : {"page.html", "part.txt", "red.png", "style.css"})
        expected += u"GET %1%2"_s.arg(server, QLatin1String(part));
    QCOMPARE(requests, expected);
    // Nobody but the proxy has asked the server.
    QCOMPARE(m_server->requests().size() - asked, expected.size());
}

void ConvertProxyTest::everythingGoesThroughASocksProxy()
{
    const SocksProxyServer proxy;
    for (const char *host : loopbackHosts()) {
        const QString server = u"%1:%2"_s.arg(QLatin1String(host)).arg(m_server->port());
        const Conversion conversion = m_engine.convert(u"http://%1/page.html"_s.arg(server),
                                                       through(proxyAt(proxy.port(), u"socks5://"_s)));
        VERIFY_WRITTEN(conversion);
        QCOMPARE(missingFrom(conversion.pdf()), QByteArray());
        // The proxy is given the name, and looks it up itself.
        QVERIFY2(proxy.connections().contains(server), qPrintable(proxy.connections().join(u' ')));
    }
}

void ConvertProxyTest::filesNeedNoProxyButTheirPartsDo()
{
    const HttpProxyServer proxy;
    m_engine.write(u"blue.png"_s, plainPicture(Qt::blue));
    const QString picture = m_server->address(u"/red.png"_s);
    const QString page = m_engine.write(
        u"page.html"_s, u"<!DOCTYPE html><p>local<img src=blue.png><img src=%1>"_s.arg(picture).toUtf8());
    const Conversion conversion = m_engine.convert(page, through(proxyAt(proxy.port())));
    VERIFY_WRITTEN(conversion);
    const QImage shown = conversion.pdf().picture();
    QVERIFY(shows(Qt::blue, shown));
    QVERIFY(shows(Qt::red, shown));
    QCOMPARE(proxy.requests(), QStringList{u"GET "_s + picture});
    // And without a proxy that answers, the file is converted as far as it goes.
    const Conversion alone = m_engine.convert(page, through(proxyAt(freePort())));
    VERIFY_WRITTEN(alone);
    QVERIFY(shows(Qt::blue, alone.pdf().picture()));
    QVERIFY(!shows(Qt::red, alone.pdf().picture()));
}

void ConvertProxyTest::withoutTheOptionNoProxyIsUsed()
{
    const HttpProxyServer proxy;
    VERIFY_WRITTEN(m_engine.convert(m_server->address(u"/page.html"_s)));
    QCOMPARE(proxy.requests(), QStringList());
}

void ConvertProxyTest::theBrowserItselfAsksForNothing()
{
    SilentServer proxy;
    Engine engine;
    for (const QString &name : {u"http_proxy"_s, u"https_proxy"_s})
        engine.setVariable(name, proxy.address());
    // It would in its first seconds.
    VERIFY_WRITTEN(engine.convertText("x", {u"--wait"_s, u"5"_s}));
    QVERIFY(!proxy.isConnectedTo());
    // A page does ask there.
    const auto job = engine.start({u"--timeout"_s, u"5"_s, u"http://host.invalid/"_s, engine.freshOutput()});
    QVERIFY(proxy.awaitRequest().contains("http://host.invalid/"));
    proxy.hangUp();
    QVERIFY(job->waitForFinished(60000));
}

void ConvertProxyTest::aHostThatOnlyTheProxyKnows()
{
    const HttpProxyServer proxy("Upstream http " + proxyAt(m_server->port()).toUtf8() +
                                " \".quirelle.test\"\n");
    const QString address = u"http://only-there.quirelle.test/page.html"_s;
    const Conversion conversion = m_engine.convert(address, through(proxyAt(proxy.port())));
    VERIFY_WRITTEN(conversion);
    QCOMPARE(missingFrom(conversion.pdf()), QByteArray());
    const Conversion without = m_engine.convert(address, {u"--timeout"_s, u"30"_s});
    VERIFY_FAILED(without, 3);
    QVERIFY2(without.run.errors.contains("no such host"), without.run.errors.constData());
}

void ConvertProxyTest::theProxyIsGivenItsPassword_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << u"porter"_s << u"proxy-secret"_s;
    QTest::newRow("a colon and a slash") << u"porter"_s << u"one:two/three"_s;
    QTest::newRow("percent signs") << u"per%63ent"_s << u"100%25%"_s;
    QTest::newRow("signs of addresses") << u"a.b-c"_s << u"a?b#c&d=[e]!$'()*+,;"_s;
    QTest::newRow("other letters") << u"jörg"_s << u"pässwörd€"_s;
}

void ConvertProxyTest::theProxyIsGivenItsPassword()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    for (const AskingProxy::Kind kind : {AskingProxy::Basic, AskingProxy::Digest}) {
        const AskingProxy proxy(kind, userName, password);
        const QString text = u"http://"_s + QString::fromLatin1(QUrl::toPercentEncoding(userName)) + u':' +
                             QString::fromLatin1(QUrl::toPercentEncoding(password)) + u'@' +
                             proxyAt(proxy.port());
        const QString address = m_server->address(u"/page.html"_s);
        const Conversion conversion = m_engine.convert(address, through(text));
        VERIFY_WRITTEN(conversion);
        QCOMPARE(missingFrom(conversion.pdf()), QByteArray());
        QVERIFY2(proxy.requests().contains(u"GET %1 200"_s.arg(address)),
                 qPrintable(proxy.requests().join(u'\n')));
        QCOMPARE(m_server->authorizations(), QStringList());
    }
}

void ConvertProxyTest::theProxyRefuses_data()
{
    QTest::addColumn<QString>("userInfo");
    QTest::newRow("a wrong password") << u"porter:wrong-secret@"_s;
    QTest::newRow("a wrong name") << u"retrop:proxy-secret@"_s;
    QTest::newRow("no password") << u"porter@"_s;
    QTest::newRow("neither") << QString();
}

void ConvertProxyTest::theProxyRefuses()
{
    QFETCH(QString, userInfo);
    const qsizetype asked = m_server->requests().size();
    const auto unshown = [this](const Conversion &conversion) {
        return !contentOf(m_engine.logPath()).contains("-secret") &&
               !conversion.run.errors.contains("-secret");
    };
    for (const AskingProxy::Kind kind : {AskingProxy::Basic, AskingProxy::Digest}) {
        const AskingProxy proxy(kind, u"porter"_s, u"proxy-secret"_s);
        const Conversion conversion =
            m_engine.convert(m_server->address(u"/page.html"_s), through(proxyAt(proxy.port(), userInfo)));
        VERIFY_FAILED(conversion, 3);
        QVERIFY2(conversion.run.errors.contains("407"), conversion.run.errors.constData());
        QVERIFY(unshown(conversion));
    }
    // This one answers a wrong password with 401, as if it were the server.
    const HttpProxyServer proxy("BasicAuth porter proxy-secret\n");
    const Conversion conversion =
        m_engine.convert(m_server->address(u"/page.html"_s), through(proxyAt(proxy.port(), userInfo)));
    VERIFY_FAILED(conversion, 3);
    QVERIFY(unshown(conversion));
    QCOMPARE(m_server->requests().size(), asked);
}

void ConvertProxyTest::proxyAndServerBothAsk()
{
    const HttpProxyServer proxy("BasicAuth porter proxy-secret\n");
    const QString address = m_server->address(u"/closed/page.html"_s);
    const QStringList server{u"--username"_s, u"user"_s, u"--password"_s, u"server-secret"_s};
    const Conversion conversion =
        m_engine.convert(address, server + through(proxyAt(proxy.port(), u"porter:proxy-secret@"_s)));
    VERIFY_WRITTEN(conversion);
    QCOMPARE(missingFrom(conversion.pdf()), QByteArray());

    const Conversion noServer =
        m_engine.convert(address, through(proxyAt(proxy.port(), u"porter:proxy-secret@"_s)));
    VERIFY_FAILED(noServer, 3);
    QVERIFY2(noServer.run.errors.contains("401"), noServer.run.errors.constData());
    const Conversion noProxy = m_engine.convert(address, server + through(proxyAt(proxy.port())));
    VERIFY_FAILED(noProxy, 3);
    QVERIFY2(noProxy.run.errors.contains("407"), noProxy.run.errors.constData());
}

void ConvertProxyTest::theServersPasswordIsNotForTheProxy()
{
    // A proxy that would take the server's.
    const HttpProxyServer proxy("BasicAuth user server-secret\n");
    const Conversion conversion =
        m_engine.convert(m_server->address(u"/page.html"_s),
                         QStringList{u"--username"_s, u"user"_s, u"--password"_s, u"server-secret"_s} +
                             through(proxyAt(proxy.port())));
    VERIFY_FAILED(conversion, 3);
    QVERIFY2(conversion.run.errors.contains("407"), conversion.run.errors.constData());
}

void ConvertProxyTest::theProxysPasswordIsNotForTheServer()
{
    const HttpProxyServer proxy("BasicAuth user server-secret\n");
    const qsizetype asked = m_server->authorizations().size();
    const Conversion conversion = m_engine.convert(m_server->address(u"/closed/page.html"_s),
                                                   through(proxyAt(proxy.port(), u"user:server-secret@"_s)));
    VERIFY_FAILED(conversion, 3);
    QVERIFY2(conversion.run.errors.contains("401"), conversion.run.errors.constData());
    QCOMPARE(m_server->authorizations().size(), asked);
}

void ConvertProxyTest::aProxyThatIsNotThere_data()
{
    QTest::addColumn<QString>("proxy");
    QTest::newRow("nobody listens") << proxyAt(freePort());
    QTest::newRow("nobody listens, SOCKS") << proxyAt(freePort(), u"socks5://"_s);
    QTest::newRow("nobody listens, secure") << proxyAt(freePort(), u"https://"_s);
    QTest::newRow("no such host") << u"no-such-host.invalid:8080"_s;
    QTest::newRow("no such host, SOCKS") << u"socks5://no-such-host.invalid:1080"_s;
    QTest::newRow("a web server") << proxyAt(m_server->port(), u"socks5://"_s);
}

void ConvertProxyTest::aProxyThatIsNotThere()
{
    QFETCH(QString, proxy);
    const Conversion conversion = m_engine.convert(m_server->address(u"/page.html"_s), through(proxy));
    VERIFY_FAILED(conversion, 3);
    QVERIFY2(conversion.run.errors.toLower().contains("proxy"), conversion.run.errors.constData());
    QVERIFY(!QFile::exists(conversion.output));
}

void ConvertProxyTest::textsThatAreNoProxy_data()
{
    QTest::addColumn<QString>("text");
    for (const char *text : {"",
                             " ",
                             "http://",
                             "://",
                             ":",
                             "@",
                             "user:hunter2@",
                             "http://user:hunter2@",
                             "host:port",
                             "host:99999",
                             "host:-1",
                             "host:1:2",
                             "ftp://host:1",
                             "socks4://host:1",
                             "direct://",
                             "two words",
                             "host/path",
                             "host?query",
                             "a,b",
                             "host;other",
                             "http=host:1",
                             "[::1",
                             "http://user:hunter2@host:port"})
        QTest::newRow(text) << QString(QLatin1String(text));
}

void ConvertProxyTest::textsThatAreNoProxy()
{
    QFETCH(QString, text);
    const Conversion conversion = m_engine.convert(m_server->address(u"/page.html"_s), through(text));
    VERIFY_FAILED(conversion, 1);
    QVERIFY2(conversion.run.errors.contains("-p takes"), conversion.run.errors.constData());
    QVERIFY2(!conversion.run.errors.contains("hunter2"), conversion.run.errors.constData());
    QVERIFY(!contentOf(m_engine.logPath()).contains("hunter2"));
}

void ConvertProxyTest::aSocksProxyCannotBeGivenAPassword()
{
    const Conversion conversion = m_engine.convert(m_server->address(u"/page.html"_s),
                                                   through(u"socks5://porter:hunter2@127.0.0.1:1"_s));
    VERIFY_FAILED(conversion, 1);
    QVERIFY2(conversion.run.errors.contains("SOCKS") && conversion.run.errors.contains("password"),
             conversion.run.errors.constData());
    QVERIFY(!conversion.run.errors.contains("hunter2"));
}

void ConvertProxyTest::secureConnections_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("trusted") << u"trusted"_s << 0 << QString();
    QTest::newRow("signed by itself") << u"self"_s << 3 << u"not trusted"_s;
    QTest::newRow("expired") << u"expired"_s << 3 << u"out of date"_s;
    QTest::newRow("not yet valid") << u"early"_s << 3 << u"out of date"_s;
    QTest::newRow("for another host") << u"other"_s << 3 << u"another host"_s;
}

namespace
{

Certificate certificateOf(const QString &kind, const TemporaryFolder &folder,
                          const CertificateAuthority &authority)
{
    const QString host = u"127.0.0.1"_s;
    if (kind == u"self"_s)
        return selfSignedCertificate(folder, host);
    if (kind == u"expired"_s)
        return authority.issue(host, -20, -10);
    if (kind == u"early"_s)
        return authority.issue(host, 10, 20);
    return authority.issue(kind == u"other"_s ? u"other.quirelle.test"_s : host);
}

} // namespace

void ConvertProxyTest::secureConnections()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    Engine engine;
    const TemporaryFolder folder;
    const CertificateAuthority authority(folder);
    authority.becomeTrustedBy(engine.home());
    const WebServer server("", certificateOf(kind, folder, authority));
    server.write(u"page.html"_s, "<!DOCTYPE html><p>secure");
    const QString address = server.address(u"/page.html"_s);
    const Conversion conversion = engine.convert(address);
    if (exitCode == 0) {
        VERIFY_WRITTEN(conversion);
        QCOMPARE(conversion.pdf().text(), u"secure"_s);
        return;
    }
    VERIFY_FAILED(conversion, exitCode);
    QVERIFY2(conversion.run.errors.contains("certificate") &&
                 conversion.run.errors.contains(reason.toUtf8()) &&
                 conversion.run.errors.contains(address.toUtf8()),
             conversion.run.errors.constData());
    QCOMPARE(server.requests(), QStringList());
}

void ConvertProxyTest::secureConnectionsThroughAProxy_data()
{
    QTest::addColumn<bool>("socks");
    QTest::addColumn<bool>("trusted");
    for (const bool socks : {false, true}) {
        for (const bool trusted : {false, true})
            QTest::addRow("%s certificate through %s", trusted ? "trusted" : "self-signed",
                          socks ? "SOCKS" : "HTTP")
                << socks << trusted;
    }
}

void ConvertProxyTest::secureConnectionsThroughAProxy()
{
    QFETCH(bool, socks);
    QFETCH(bool, trusted);
    Engine engine;
    const TemporaryFolder folder;
    const CertificateAuthority authority(folder);
    authority.becomeTrustedBy(engine.home());
    const WebServer server("", certificateOf(trusted ? u"trusted"_s : u"self"_s, folder, authority));
    server.write(u"page.html"_s, "<!DOCTYPE html><p>secure");
    const HttpProxyServer http;
    const SocksProxyServer socksServer;
    const Conversion conversion =
        engine.convert(server.address(u"/page.html"_s),
                       through(socks ? proxyAt(socksServer.port(), u"socks5://"_s) : proxyAt(http.port())));
    const QString there = u"127.0.0.1:%1"_s.arg(server.port());
    if (socks)
        QVERIFY2(socksServer.connections().contains(there), "the proxy was not used");
    else
        QVERIFY2(http.requests().contains(u"CONNECT "_s + there), "the proxy was not used");
    if (trusted) {
        VERIFY_WRITTEN(conversion);
        QCOMPARE(conversion.pdf().text(), u"secure"_s);
    } else {
        VERIFY_FAILED(conversion, 3);
        QVERIFY2(conversion.run.errors.contains("certificate"), conversion.run.errors.constData());
    }
}

void ConvertProxyTest::aSecureConnectionBehindAProxyThatAsks()
{
    Engine engine;
    const TemporaryFolder folder;
    const CertificateAuthority authority(folder);
    authority.becomeTrustedBy(engine.home());
    const WebServer server("", certificateOf(u"trusted"_s, folder, authority));
    server.write(u"page.html"_s, "<!DOCTYPE html><p>secure");
    const HttpProxyServer proxy("BasicAuth porter proxy-secret\n");
    const QString address = server.address(u"/page.html"_s);
    const Conversion right =
        engine.convert(address, through(proxyAt(proxy.port(), u"porter:proxy-secret@"_s)));
    VERIFY_WRITTEN(right);
    QCOMPARE(right.pdf().text(), u"secure"_s);
    for (const QString &userInfo : {u"porter:wrong-secret@"_s, QString()}) {
        const Conversion wrong = engine.convert(address, through(proxyAt(proxy.port(), userInfo)));
        VERIFY_FAILED(wrong, 3);
        QVERIFY2(wrong.run.errors.contains("proxy") || wrong.run.errors.contains("407"),
                 wrong.run.errors.constData());
        QVERIFY(!wrong.run.errors.contains("-secret"));
    }
}

void ConvertProxyTest::aSecureProxy()
{
    Engine engine;
    const TemporaryFolder folder;
    const CertificateAuthority authority(folder);
    authority.becomeTrustedBy(engine.home());
    // Reached securely, nginx is a proxy for this server alone.
    const QByteArray onwards = "location / { proxy_pass " + m_server->address({}).toUtf8() + "; }";
    const WebServer trusted(onwards, certificateOf(u"trusted"_s, folder, authority));
    const Conversion conversion =
        engine.convert(m_server->address(u"/page.html"_s), through(proxyAt(trusted.port(), u"https://"_s)));
    VERIFY_WRITTEN(conversion);
    QCOMPARE(missingFrom(conversion.pdf()), QByteArray());
    QVERIFY(trusted.requests().contains(u"GET /page.html 200"_s));

    const WebServer untrusted(onwards, certificateOf(u"self"_s, folder, authority));
    const Conversion refused =
        engine.convert(m_server->address(u"/page.html"_s), through(proxyAt(untrusted.port(), u"https://"_s)));
    VERIFY_FAILED(refused, 3);
    QVERIFY2(refused.run.errors.contains("proxy"), refused.run.errors.constData());
}

void ConvertProxyTest::theSecretsShowNowhere()
{
    Engine engine;
    SilentServer proxy;
    const auto job = engine.start({u"-p"_s, proxy.address({}).insert(7, u"secret-porter:secret-word@"_s),
                                   u"http://page.quirelle.test/"_s, engine.freshOutput()});
    QVERIFY(!proxy.awaitRequest().isEmpty());
    proxy.answer("HTTP/1.1 407 Who are you\r\nProxy-Authenticate: Basic realm=realm\r\nContent-Length: 0\r\n"
                 "Connection: close\r\n\r\n");
    proxy.hangUp();
    const QByteArray encoded = QByteArray("secret-porter:secret-word").toBase64();
    const QByteArray request = proxy.awaitRequest();
    QVERIFY2(request.contains("Proxy-Authorization: Basic " + encoded), request.constData());
    proxy.answer("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<p>the beginning of a slow page");
    for (int look = 0; look < 20; ++look) {
        for (const QByteArray &secret : {QByteArray("secret-porter"), QByteArray("secret-word"), encoded})
            QVERIFY2(processesMentioning(secret).isEmpty(), secret.constData());
        QTest::qWait(25);
    }
    proxy.hangUp();
    QVERIFY(job->waitForFinished(60000));
    QVERIFY(!job->readAllStandardError().contains("secret"));
    QVERIFY(!contentOf(engine.logPath()).contains("secret"));
}

void ConvertProxyTest::cleanupTestCase()
{
    m_server.reset();
    QCOMPARE(m_engine.leftBehind(), QString());
}

QTEST_GUILESS_MAIN(ConvertProxyTest)
#include "tst_convertproxy.moc"
