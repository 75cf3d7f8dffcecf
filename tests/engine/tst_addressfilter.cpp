#include "engine/browser/addressfilter.h"
#include "tests/support/engine.h"
#include "tests/support/internet.h"
#include "tests/support/pictures.h"
#include "tests/support/silentserver.h"
#include "tests/support/webserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <poll.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

/// The address that such a text stands for, and how large it is.
std::pair<sockaddr_storage, socklen_t> addressOf(const QByteArray &text)
{
    sockaddr_storage storage{};
    auto *four = reinterpret_cast<sockaddr_in *>(&storage);
    auto *six = reinterpret_cast<sockaddr_in6 *>(&storage);
    if (::inet_pton(AF_INET, text.constData(), &four->sin_addr) == 1) {
        four->sin_family = AF_INET;
        return {storage, sizeof(*four)};
    }
    if (::inet_pton(AF_INET6, text.constData(), &six->sin6_addr) == 1)
        six->sin6_family = AF_INET6;
    return {storage, sizeof(*six)};
}

/// The filter's reply to a request for this target: the second byte, or -1 if there is none.
int replyTo(const AddressFilter &filter, const QByteArray &request)
{
    auto [address, size] = addressOf("127.0.0.1");
    reinterpret_cast<sockaddr_in *>(&address)->sin_port = htons(static_cast<quint16>(filter.port()));
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QByteArray received;
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), size) == 0 &&
        ::send(socket, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) ==
            request.size()) {
        char buffer[64];
        pollfd source{socket, POLLIN, 0};
        ssize_t count = 1;
        while (received.size() < 12 && count > 0 && ::poll(&source, 1, 20000) > 0) {
            count = ::recv(socket, buffer, sizeof(buffer), 0);
            received.append(buffer, std::max<ssize_t>(count, 0));
        }
    }
    ::close(socket);
    return received.size() == 12 && received.startsWith(QByteArray("\5\0\5", 3)) ? received[3] : -1;
}

QByteArray requestFor(const QByteArray &host, int port)
{
    return QByteArray("\5\1\0\5\1\0\3", 7) + static_cast<char>(host.size()) + host +
           static_cast<char>(port >> 8) + static_cast<char>(port);
}

} // namespace

/// --block-private-addresses. What is public is played by an address of a network that only this program and
/// what it starts are in.
class AddressFilterTest : public QObject
{
    Q_OBJECT

public:
    /// `noInternet` says why there is no network for the tests; empty if there is.
    explicit AddressFilterTest(const QString &noInternet) : m_noInternet(noInternet) {}

private slots:
    void initTestCase();

    void addressesArePublic_data();
    void addressesArePublic();
    void theFilterLooksNamesUpItself();
    void nonsenseIsNotAnswered_data();
    void nonsenseIsNotAnswered();
    void publicPagesConvert();
    void privateAddressesAreRefused_data();
    void privateAddressesAreRefused();
    void whatAPageLoadsIsRefused();
    void furtherWaysOfAPageAreRefused_data();
    void furtherWaysOfAPageAreRefused();
    void theServerKeepsSuchJobsApart();
    void filesAndProxiesAreRefused();
    void cleanupTestCase();

private:
    Engine m_engine;
    QString m_noInternet;
    std::unique_ptr<WebServer> m_web;
    int m_publicPort = 0;
};

void AddressFilterTest::initTestCase()
{
    if (!m_noInternet.isEmpty())
        return;
    m_publicPort = freePort();
    m_web = std::make_unique<WebServer>("listen " + QByteArray(publicAddress) + ':' +
                                        QByteArray::number(m_publicPort) + ";\n" +
                                        "location /to { return 302 $arg_to; }\n"
                                        "location /kept { return 307 $arg_to; }\n");
    m_web->write(u"page.html"_s, "<!DOCTYPE html><p>public<img src=green.png>");
    m_web->write(u"green.png"_s, plainPicture(Qt::green));
    m_web->write(u"red.png"_s, plainPicture(Qt::red));
    m_web->write(u"secret.html"_s, "secret");
}

void AddressFilterTest::addressesArePublic_data()
{
    QTest::addColumn<bool>("isPublic");
    for (const char *text : {"1.1.1.1",
                             "8.8.8.8",
                             "9.255.255.255",
                             "11.0.0.0",
                             "93.184.216.34",
                             "100.63.255.255",
                             "100.128.0.0",
                             "126.255.255.255",
                             "128.0.0.1",
                             "168.63.129.15",
                             "169.253.255.255",
                             "169.255.0.0",
                             "172.15.255.255",
                             "172.32.0.0",
                             "192.0.1.1",
                             "192.167.255.255",
                             "192.169.0.0",
                             "198.17.255.255",
                             "198.20.0.0",
                             "223.255.255.255",
                             "2606:4700:4700::1111",
                             "2a00:1450:4001:830::200e",
                             "3ffe::1",
                             "2001:200::1",
                             "::ffff:8.8.8.8",
                             "64:ff9b::8.8.8.8"})
        QTest::newRow(text) << true;
    for (const char *text : {"0.0.0.0",
                             "0.1.2.3",
                             "10.0.0.1",
                             "10.255.255.255",
                             "100.64.0.1",
                             "100.100.100.200",
                             "100.127.255.255",
                             "127.0.0.1",
                             "127.255.255.254",
                             "168.63.129.16",
                             "169.254.169.254",
                             "172.16.0.1",
                             "172.31.255.255",
                             "192.0.0.192",
                             "192.0.2.1",
                             "192.88.99.1",
                             "192.168.0.1",
                             "198.18.0.1",
                             "198.19.255.255",
                             "198.51.100.1",
                             "203.0.113.1",
                             "224.0.0.1",
                             "239.255.255.255",
                             "240.0.0.1",
                             "255.255.255.255",
                             "::",
                             "::1",
                             "::127.0.0.1",
                             "::8.8.8.8",
                             "::ffff:127.0.0.1",
                             "::ffff:10.0.0.1",
                             "::ffff:0:8.8.8.8",
                             "64:ff9b::10.0.0.1",
                             "64:ff9b::169.254.169.254",
                             "64:ff9b:1::8.8.8.8",
                             "100::1",
                             "2001::1",
                             "2001:db8::1",
                             "2002:7f00:1::",
                             "3fff::1",
                             "5f00::1",
                             "fc00::1",
                             "fd00:ec2::254",
                             "fe80::1",
                             "febf::1",
                             "fec0::1",
                             "ff02::1",
                             "4000::1"})
        QTest::newRow(text) << false;
}

void AddressFilterTest::addressesArePublic()
{
    QFETCH(bool, isPublic);
    const auto address = addressOf(QTest::currentDataTag()).first;
    QVERIFY(address.ss_family != AF_UNSPEC);
    QCOMPARE(isPublicAddress(reinterpret_cast<const sockaddr &>(address)), isPublic);
}

void AddressFilterTest::theFilterLooksNamesUpItself()
{
    if (!m_noInternet.isEmpty())
        QSKIP(qPrintable(m_noInternet));
    const AddressFilter filter;
    QCOMPARE(replyTo(filter, requestFor(publicAddress, m_publicPort)), 0);
    QCOMPARE(replyTo(filter, requestFor("public.example", m_publicPort)), 0);
    // The public one of its addresses.
    QCOMPARE(replyTo(filter, requestFor("both.example", m_publicPort)), 0);
    QCOMPARE(replyTo(filter, requestFor("both.example", m_web->port())), 2);
    for (const char *host : {"127.0.0.1", "localhost", "private.example", "::1", "0", "127.1", "0x7f000001",
                             "2130706433", "::ffff:127.0.0.1", "localhost.", "no-such.example", ""})
        QCOMPARE(replyTo(filter, requestFor(host, m_web->port())), 2);
    QCOMPARE(m_web->requests(), QStringList());
}

void AddressFilterTest::nonsenseIsNotAnswered_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("another protocol") << QByteArray("GET http://127.0.0.1/ HTTP/1.1\r\n\r\n");
    QTest::newRow("another version") << QByteArray("\4\1\0\5\1\0\3\1x\0\0", 11);
    QTest::newRow("listening") << QByteArray("\5\1\0\5\2\0\3\1x\0\0", 11);
    QTest::newRow("datagrams") << QByteArray("\5\1\0\5\3\0\3\1x\0\0", 11);
    QTest::newRow("an address in bytes") << QByteArray("\5\1\0\5\1\0\1\x7f\0\0\1\0\x50", 13);
    QTest::newRow("a name with an end in it") << QByteArray("\5\1\0\5\1\0\3\3x\0y\0\0", 13);
}

void AddressFilterTest::nonsenseIsNotAnswered()
{
    QFETCH(QByteArray, request);
    const AddressFilter filter;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(replyTo(filter, request) != 0);
    QVERIFY2(timer.elapsed() < 5000, "the connection was kept");
}

void AddressFilterTest::publicPagesConvert()
{
    if (!m_noInternet.isEmpty())
        QSKIP(qPrintable(m_noInternet));
    for (const char *host : {publicAddress, "public.example", "both.example"}) {
        const Conversion conversion =
            m_engine.convert(u"http://%1:%2/page.html"_s.arg(QLatin1String(host)).arg(m_publicPort),
                             {u"--block-private-addresses"_s});
        VERIFY_WRITTEN(conversion);
        QCOMPARE(conversion.pdf().text(), u"public"_s);
        QVERIFY(shows(Qt::green, conversion.pdf().picture()));
    }
}

void AddressFilterTest::privateAddressesAreRefused_data()
{
    QTest::addColumn<QString>("address");
    const auto row = [](const char *name, const QString &address) { QTest::newRow(name) << address; };
    row("loopback", u"http://127.0.0.1:%1/secret.html"_s);
    row("loopback, in another way", u"http://2130706433:%1/secret.html"_s);
    row("loopback, mapped", u"http://[::ffff:127.0.0.1]:%1/secret.html"_s);
    row("this host", u"http://0:%1/secret.html"_s);
    row("a name", u"http://localhost:%1/secret.html"_s);
    row("a name from DNS", u"http://private.example:%1/secret.html"_s);
    row("with credentials", u"http://user:password@127.0.0.1:%1/secret.html"_s);
    row("a redirect", u"http://public.example:%2/to?to=http://127.0.0.1:%1/secret.html"_s);
    row("metadata", u"http://169.254.169.254/latest/"_s);
    row("a private network", u"http://10.1.2.3/"_s);
    row("loopback, short", u"http://127.1:%1/secret.html"_s);
    row("loopback, in hexadecimal and octal", u"http://0x7f.0.0.01:%1/secret.html"_s);
    row("loopback, in wide digits", u"http://１２７.0.0.1:%1/secret.html"_s);
    row("loopback of IPv6", u"http://[::1]:%1/secret.html"_s);
    row("this host of IPv6", u"http://[::]:%1/secret.html"_s);
    row("loopback, mapped, in hexadecimal", u"http://[::ffff:7f00:1]:%1/secret.html"_s);
    row("loopback, by NAT64", u"http://[64:ff9b::7f00:1]:%1/secret.html"_s);
    row("loopback, by 6to4", u"http://[2002:7f00:1::1]:%1/secret.html"_s);
    row("a local network of IPv6", u"http://[fd00::1]/"_s);
    row("a name with a dot at its end", u"http://localhost.:%1/secret.html"_s);
    row("a name below localhost", u"http://a.localhost:%1/secret.html"_s);
    row("a name from DNS with a dot at its end", u"http://private.example.:%1/secret.html"_s);
    row("a redirect to another spelling",
        u"http://public.example:%2/to?to=http://2130706433:%1/secret.html"_s);
    row("two redirects", u"http://public.example:%2/to?to=http://public.example:%2/to?to=http://[::1]:%1/"_s);
}

void AddressFilterTest::privateAddressesAreRefused()
{
    if (!m_noInternet.isEmpty())
        QSKIP(qPrintable(m_noInternet));
    QFETCH(QString, address);
    address.replace(u"%1"_s, QString::number(m_web->port())).replace(u"%2"_s, QString::number(m_publicPort));
    const Conversion conversion = m_engine.convert(address, {u"--block-private-addresses"_s});
    VERIFY_FAILED(conversion, 3);
    QVERIFY2(conversion.run.errors.contains("--block-private-addresses"), conversion.run.errors.constData());
    const QStringList requests = m_web->requests().filter(u"secret"_s);
    QVERIFY2(requests.isEmpty(), qPrintable(requests.join(u'\n')));
}

void AddressFilterTest::whatAPageLoadsIsRefused()
{
    if (!m_noInternet.isEmpty())
        QSKIP(qPrintable(m_noInternet));
    m_web->write(u"worker.js"_s, "fetch(location.hash.slice(1)+'part.txt?worker',{mode:'no-cors'})"
                                 ".catch(()=>0)");
    const auto askedFor = [&](const QString &address, const QStringList &options) {
        const qsizetype before = m_web->requests().size();
        m_engine.convert(address, options);
        QStringList asked = m_web->requests().mid(before);
        asked.removeIf([](const QString &line) {
            static const QRegularExpression fromPublic(u"/(mixed.html|green.png|worker.js|to) "_s);
            return line.contains(fromPublic);
        });
        return asked;
    };
    for (const char *host : {"127.0.0.1", "localhost", "private.example", "[::ffff:127.0.0.1]"}) {
        const QString inside = u"http://%1:%2/"_s.arg(QLatin1String(host)).arg(m_web->port());
        const auto write = [&](const SilentServer &socket) {
            m_web->write(
                u"mixed.html"_s,
                u"<!DOCTYPE html><body><p>public<img src=green.png><img src=%1red.png><img "
                "src=http://public.example:%2/to?to=%1red.png><iframe src=%1secret.html></iframe>"
                "<object data=%1secret.html></object><link rel=stylesheet href=%1style.css>"
                "<link rel=preconnect href=%1><link rel=prefetch href=%1page.html><script "
                "src=%1x.js></script>"
                "<video src=%1film.mp4></video><script>fetch('%1part.txt',{mode:'no-cors'}).catch(()=>0);"
                "new WebSocket('%3');new EventSource('%1events');open('%1secret.html');"
                "navigator.sendBeacon('%1beacon');new Worker('worker.js#%1');new "
                "SharedWorker('worker.js#%1');"
                "const c=new RTCPeerConnection({iceServers:[{urls:'turn:%4?transport=tcp',username:'u',"
                "credential:'p'}]});c.createDataChannel('x');c.createOffer().then(o=>c.setLocalDescription(o)"
                ");"
                "</script>"_s.arg(inside)
                    .arg(m_publicPort)
                    .arg(socket.address().replace(u"http"_s, u"ws"_s),
                         socket.address({}).mid(int(qstrlen("http://"))))
                    .toUtf8());
        };
        const QString address = u"http://public.example:%1/mixed.html"_s.arg(m_publicPort);
        // The browser by itself blocks all of these except new windows.
        const SilentServer reached;
        write(reached);
        QVERIFY(!askedFor(address, {}).filter(u"secret.html"_s).isEmpty());
        QVERIFY(reached.isConnectedTo());
        const SilentServer socket;
        write(socket);
        QCOMPARE(askedFor(address, {u"--block-private-addresses"_s}), QStringList());
        const Conversion conversion = m_engine.convert(address, {u"--block-private-addresses"_s});
        QVERIFY2(conversion.run.exitCode == 0, conversion.run.errors.constData());
        QVERIFY2(conversion.pdf().text().contains(u"public"_s), qPrintable(conversion.pdf().text()));
        QVERIFY(!conversion.pdf().text().contains(u"secret"_s));
        QVERIFY(shows(Qt::green, conversion.pdf().picture()));
        QVERIFY(!shows(Qt::red, conversion.pdf().picture()));
        QVERIFY(!socket.isConnectedTo());
    }
}

void AddressFilterTest::furtherWaysOfAPageAreRefused_data()
{
    QTest::addColumn<QString>("html");
    const auto row = [](const char *name, const QString &html) { QTest::newRow(name) << html; };
    row("a refresh", u"<meta http-equiv=refresh content='0;url=%1secret.html'>"_s);
    row("a refresh in a frame",
        u"<iframe srcdoc=\"<meta http-equiv=refresh content='0;url=%1secret.html'>\"></iframe>"_s);
    row("a frame within a text", u"<iframe srcdoc=\"<iframe src='%1secret.html'></iframe>\"></iframe>"_s);
    row("a frame within an address", u"<iframe src=\"data:text/html,<img src='%1red.png'>\"></iframe>"_s);
    row("a form of a redirect", u"<form method=post target=_blank action=/kept?to=%1secret.html></form>"
                                "<script>document.forms[0].submit()</script>"_s);
    row("a script's way", u"<script>location='%1secret.html'</script>"_s);
    row("a window of its own", u"<script>open('about:blank').location='%1secret.html'</script>"_s);
    row("a link with a ping", u"<a id=a href=#x ping=%1ping>a</a><script>a.click()</script>"_s);
    row("what is loaded in advance",
        u"<script type=speculationrules>{\"prefetch\":[{\"urls\":[\"%1secret.html\"],"
        "\"eagerness\":\"immediate\"}],\"prerender\":[{\"urls\":"
        "[\"%1secret.html?x\"],\"eagerness\":\"immediate\"}]}</script>"
        "<link rel=preload as=image href=%1red.png><link rel=modulepreload href=%1m.js>"
        "<link rel=dns-prefetch href=%1><link rel=manifest href=%1m.json>"
        "<link rel=icon href=%1red.png>"_s);
    row("what outlives the page",
        u"<script>onpagehide=onbeforeprint=()=>{fetch('%1part.txt',{keepalive:true,mode:"
        "'no-cors'});navigator.sendBeacon('%1part.txt')};fetchLater?.('%1part.txt',"
        "{activateAfter:0})</script>"_s);
    row("styles",
        u"<style>@import '%1style.css';@font-face{font-family:f;src:url(%1f.woff)}p{font-family:f;"
        "background:url(%1red.png);mask:url(%1red.png);cursor:url(%1red.png);content:url(%1red.png)}"
        "</style><svg><image href=%1red.png /><use href=%1red.svg#a /><filter id=g><feImage "
        "href=%1red.png /></filter><rect filter=url(#g) width=9 height=9 /></svg>"_s);
    row("media",
        u"<video poster=%1red.png src=%1film.mp4><track default src=%1t.vtt></video><audio src=%1a.ogg>"
        "</audio><input type=image src=%1red.png><embed src=%1secret.html><picture><source "
        "srcset=%1red.png><img></picture><table background=%1red.png></table>"_s);
    row("workers",
        u"<script>for(const W of [Worker,SharedWorker])new W(URL.createObjectURL(new Blob([`importScripts("
        "'%1x.js')`])));new Worker(URL.createObjectURL(new Blob([`fetch('%1part.txt',{mode:'no-cors'});"
        "new WebSocket('%1'.replace('http','ws'))`])))</script>"_s);
}

/// Nothing of it comes to a server of this machine, asked by a page at a public address, or by one whose name
/// has led there.
void AddressFilterTest::furtherWaysOfAPageAreRefused()
{
    if (!m_noInternet.isEmpty())
        QSKIP(qPrintable(m_noInternet));
    QFETCH(QString, html);
    SilentServer inside;
    const QString port = inside.address({}).section(u':', -1).remove(u'/');
    for (const char *host : {"localhost", "[::ffff:127.0.0.1]", "both.example"}) {
        const QString there = u"http://%1:%2/"_s.arg(QLatin1String(host), port);
        m_web->write(u"further.html"_s,
                     u"<!DOCTYPE html><body><p>public"_s.append(html).replace(u"%1"_s, there).toUtf8());
        const Conversion conversion =
            m_engine.convert(u"http://public.example:%1/further.html"_s.arg(m_publicPort),
                             {u"--block-private-addresses"_s, u"--max-wait"_s, u"5"_s});
        // A page that leads elsewhere is not there to be shown.
        QVERIFY2(conversion.run.exitCode == 0 || conversion.run.exitCode == 3,
                 conversion.run.errors.constData());

        QVERIFY2(!inside.isConnectedTo(), host);
    }
}

void AddressFilterTest::theServerKeepsSuchJobsApart()
{
    if (!m_noInternet.isEmpty())
        QSKIP(qPrintable(m_noInternet));
    Engine engine;
    engine.setIdleSeconds(30);
    for (int i = 0; i < 2; ++i) {
        VERIFY_WRITTEN(engine.convert(m_web->address(u"/secret.html"_s)));
        VERIFY_FAILED(engine.convert(m_web->address(u"/secret.html"_s), {u"--block-private-addresses"_s}), 3);
        VERIFY_WRITTEN(engine.convert(u"http://public.example:%1/page.html"_s.arg(m_publicPort),
                                      {u"--block-private-addresses"_s}));
    }
    QCOMPARE(engine.servers().size(), 1);
    QCOMPARE(browsersIn(descendantsOf(engine.servers()[0].id)).size(), 2);
    QCOMPARE(engine.leftBehind(), QString());
}

void AddressFilterTest::filesAndProxiesAreRefused()
{
    const QString file = m_engine.write(u"file.html"_s, "x");
    for (const QString &input : {file, u"file://"_s + file}) {
        const Conversion conversion = m_engine.convert(input, {u"--block-private-addresses"_s});
        VERIFY_FAILED(conversion, 3);
        QVERIFY2(conversion.run.errors.contains("is a file"), conversion.run.errors.constData());
    }
    const Conversion proxied = m_engine.convert(u"http://public.example/"_s,
                                                {u"--block-private-addresses"_s, u"-p"_s, u"127.0.0.1:9"_s});
    VERIFY_FAILED(proxied, 1);
    QVERIFY2(proxied.run.errors.contains("proxy"), proxied.run.errors.constData());
}

void AddressFilterTest::cleanupTestCase()
{
    m_web.reset();
    QCOMPARE(m_engine.leftBehind(), QString());
}

int main(int argc, char **argv)
{
    // Before threads are started.
    const QString noInternet = playInternet({{"public.example", publicAddress},
                                             {"private.example", "127.0.0.1"},
                                             {"both.example", "127.0.0.1"},
                                             {"both.example", publicAddress}});
    const QCoreApplication application(argc, argv);
    AddressFilterTest test(noInternet);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_addressfilter.moc"
