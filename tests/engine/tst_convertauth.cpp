#include "tests/support/apache.h"
#include "tests/support/digestserver.h"
#include "tests/support/engine.h"
#include "tests/support/pictures.h"
#include "tests/support/processes.h"
#include "tests/support/silentserver.h"
#include "tests/support/waiting.h"
#include "tests/support/webserver.h"

#include <QDirIterator>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace
{

struct Account {
    const char *name;
    const char *userName;
    const char *password;
};

constexpr Account accounts[] = {
    {"plain", "user", "hunter2-in-the-open"},
    {"a colon and an at sign", "at@home", "one:two@three"},
    {"percent signs", "per%63ent", "100%25%"},
    {"blanks", "two words", " blank at both ends "},
    {"signs of addresses and shells", "a/b?c#d", "$HOME\\\"'&;`~"},
    {"other letters", "jörg", "pässwörd-€-ключ-密"},
    {"like options", "--password", "-p"},
    {"no password", "nobody", ""},
};

/// Files below /closed/ need an account.
QByteArray closedLocations(const QString &accountFile)
{
    const QByteArray asking =
        "auth_basic realm;\nauth_basic_user_file " + QFile::encodeName(accountFile) + ";\n";
    return "location /closed/ { " + asking + " add_header Access-Control-Allow-Origin *; }\n" +
           "location /closed/post { " + asking + " error_page 405 =200 /posted.txt; }\n" +
           "location /closed/kept/ { " + asking + " expires 1h; }\n" + "location /closed/slow/ { " + asking +
           " limit_rate 2000; }\n"
           "location /inwards { return 302 /closed/page.html; }\n"
           "location /outwards { return 302 $arg_to; }\n";
}

constexpr char smallDrawing[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='30'><text y='12' "
    "style='font-size:5px'>drawn</text></svg>";

QByteArray accountLines()
{
    QByteArray lines;
    for (const Account &account : accounts)
        lines += basicAccount(QString::fromUtf8(account.userName), QString::fromUtf8(account.password));
    return lines;
}

QStringList credentials(const QString &userName, const QString &password)
{
    return {u"--username"_s, userName, u"--password"_s, password};
}

const QStringList rightCredentials =
    credentials(QLatin1String(accounts[0].userName), QLatin1String(accounts[0].password));

/// The files below `folder` that hold one of `texts`.
QStringList filesHolding(const QString &folder, const QByteArrayList &texts)
{
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QByteArray content = contentOf(file);
        if (std::any_of(texts.begin(), texts.end(),
                        [&](const QByteArray &text) { return content.contains(text); }))
            found += file;
    }
    return found;
}

} // namespace

/// Pages whose servers ask for a user name and a password.
class ConvertAuthTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void basicWithTheRightPassword_data();
    void basicWithTheRightPassword();
    void basicWithAWrongPassword_data();
    void basicWithAWrongPassword();
    void digestWithTheRightPassword_data();
    void digestWithTheRightPassword();
    void digestWithAWrongPassword_data();
    void digestWithAWrongPassword();
    void aUserWithoutAPassword();
    void otherKindsAreRefused_data();
    void otherKindsAreRefused();
    void whatIsSentAfterLoading();
    void anOpenPageWithClosedPartsOfItsServer();
    void redirectsWithinTheServer();
    void partsFromAnotherServer_data();
    void partsFromAnotherServer();
    void theWayToAnotherServer_data();
    void theWayToAnotherServer();
    void aForeignPageGetsNothing_data();
    void aForeignPageGetsNothing();
    void aForeignServerDoesNotSendTheBrowserBack_data();
    void aForeignServerDoesNotSendTheBrowserBack();
    void aForeignFrameDoesNotLeadThePage_data();
    void aForeignFrameDoesNotLeadThePage();
    void anOwnPageWithAForeignFrameLeadsOn();
    void allKindsOfOwnDocuments();
    void hostsInOtherSpellings_data();
    void hostsInOtherSpellings();
    void credentialsInTheAddress_data();
    void credentialsInTheAddress();
    void credentialsInTheAddressDoNotHinderScripts();
    void credentialsInTheAddressAreNotInThePdf();
    void wrongCredentialsInTheAddress();
    void credentialsInTheAddressAreNotForOthers();
    void smallTextInClosedPictures_data();
    void smallTextInClosedPictures();
    void aForeignFrameGetsNothingThatThePageShows();
    void theSecretsShowNowhere_data();
    void theSecretsShowNowhere();
    void theLogOfThePipeHoldsNoPasswords();
    void cleanupTestCase();

private:
    QStringList secretsShownBy(const Conversion &conversion, const QByteArrayList &secrets) const;

    Engine m_engine;
    TemporaryFolder m_folder;
    std::unique_ptr<WebServer> m_server;
};

void ConvertAuthTest::initTestCase()
{
    const QString file = m_folder.write(u"accounts"_s, accountLines());
    m_server = std::make_unique<WebServer>(closedLocations(file));
    m_server->write(u"closed/style.css"_s, "p{color:#0a0;font-size:60px;font-weight:bold}");
    m_server->write(u"closed/script.js"_s, "document.body.append('scripted ')");
    m_server->write(u"closed/red.png"_s, plainPicture(Qt::red));
    m_server->write(u"closed/part.txt"_s, "fetched");
    m_server->write(u"closed/frame.html"_s, "framed<img src=red.png>");
    m_server->write(u"closed/page.html"_s,
                    "<!DOCTYPE html><link rel=stylesheet href=style.css><body><p>IIIIII<img src=red.png>"
                    "<iframe src=frame.html></iframe><script src=script.js></script>"
                    "<script>fetch('part.txt').then(r=>r.text()).then(t=>document.body.append(t))</script>");
    m_server->write(u"posted.txt"_s, "posted");
}

QStringList ConvertAuthTest::secretsShownBy(const Conversion &conversion, const QByteArrayList &secrets) const
{
    QStringList places;
    for (const QByteArray &secret : secrets) {
        if (conversion.run.errors.contains(secret) || conversion.run.output.contains(secret))
            places += u"in the message"_s;
        if (contentOf(m_engine.logPath()).contains(secret))
            places += u"in the log"_s;
    }
    return places;
}

void ConvertAuthTest::basicWithTheRightPassword_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    for (const Account &account : accounts)
        QTest::newRow(account.name) << QString::fromUtf8(account.userName)
                                    << QString::fromUtf8(account.password);
}

void ConvertAuthTest::basicWithTheRightPassword()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    const Conversion conversion =
        m_engine.convert(m_server->address(u"/closed/page.html"_s), credentials(userName, password));
    VERIFY_WRITTEN(conversion);
    const QString text = conversion.pdf().text();
    for (const char *word : {"IIIIII", "scripted", "fetched", "framed"})
        QVERIFY2(text.contains(QLatin1String(word)), word);
    const QImage page = conversion.pdf().picture();
    QVERIFY2(shows(QColor(0, 170, 0), page), "the style sheet is missing");
    QVERIFY2(shows(Qt::red, page), "the picture is missing");
}

void ConvertAuthTest::basicWithAWrongPassword_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("wrong password") << credentials(u"user"_s, u"hunter3-in-the-open"_s);
    QTest::newRow("wrong user") << credentials(u"resu"_s, u"hunter2-in-the-open"_s);
    QTest::newRow("no password") << QStringList{u"--username"_s, u"user"_s};
    QTest::newRow("no user") << QStringList{u"--password"_s, u"hunter2-in-the-open"_s};
    QTest::newRow("empty ones") << credentials(u""_s, u""_s);
    QTest::newRow("neither") << QStringList();
}

void ConvertAuthTest::basicWithAWrongPassword()
{
    QFETCH(QStringList, options);
    const Conversion conversion = m_engine.convert(m_server->address(u"/closed/page.html"_s), options);
    VERIFY_FAILED(conversion, 3);
    QVERIFY2(conversion.run.errors.contains("401"), conversion.run.errors.constData());
    QVERIFY(!QFile::exists(conversion.output));
    QCOMPARE(secretsShownBy(conversion, {"in-the-open", "resu"}), QStringList());
}

void ConvertAuthTest::digestWithTheRightPassword_data()
{
    basicWithTheRightPassword_data();
}

void ConvertAuthTest::digestWithTheRightPassword()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    const DigestServer server(userName, password);
    server.write(u"page.html"_s,
                 "<!DOCTYPE html><link rel=stylesheet href=style.css><body><p>IIIIII<img src=red.png>"
                 "<script>fetch('part.txt').then(r=>r.text()).then(t=>document.body.append(t))</script>");
    server.write(u"style.css"_s, "p{color:#0a0;font-size:60px;font-weight:bold}");
    server.write(u"red.png"_s, plainPicture(Qt::red));
    server.write(u"part.txt"_s, "fetched");
    const Conversion conversion =
        m_engine.convert(server.address(u"/page.html"_s), credentials(userName, password));
    VERIFY_WRITTEN(conversion);
    QVERIFY2(conversion.pdf().text().contains(u"fetched"_s), qPrintable(conversion.pdf().text()));
    const QImage page = conversion.pdf().picture();
    QVERIFY2(shows(QColor(0, 170, 0), page), "the style sheet is missing");
    QVERIFY2(shows(Qt::red, page), "the picture is missing");
}

void ConvertAuthTest::digestWithAWrongPassword_data()
{
    basicWithAWrongPassword_data();
}

void ConvertAuthTest::digestWithAWrongPassword()
{
    QFETCH(QStringList, options);
    const DigestServer server(u"user"_s, u"hunter2-in-the-open"_s);
    server.write(u"page.html"_s, "secret");
    const Conversion conversion = m_engine.convert(server.address(u"/page.html"_s), options);
    VERIFY_FAILED(conversion, 3);
    QVERIFY2(conversion.run.errors.contains("401"), conversion.run.errors.constData());
    QCOMPARE(secretsShownBy(conversion, {"in-the-open", "resu"}), QStringList());
    QVERIFY2(server.requests().filter(u"Basic"_s).isEmpty(), qPrintable(server.requests().join(u'\n')));
}

void ConvertAuthTest::aUserWithoutAPassword()
{
    const Conversion conversion =
        m_engine.convert(m_server->address(u"/closed/page.html"_s), {u"--username"_s, u"nobody"_s});
    VERIFY_WRITTEN(conversion);
    QVERIFY(conversion.pdf().text().contains(u"fetched"_s));
}

void ConvertAuthTest::otherKindsAreRefused_data()
{
    QTest::addColumn<QByteArray>("kind");
    for (const char *kind : {"Bearer realm=x", "NTLM", "Negotiate", "Nonsense", "Basic", ""})
        QTest::newRow(*kind ? kind : "none") << QByteArray(kind);
}

void ConvertAuthTest::otherKindsAreRefused()
{
    QFETCH(QByteArray, kind);
    const WebServer server("location / { add_header WWW-Authenticate \"" + kind +
                           "\" always; return 401 closed; }");
    const Conversion conversion =
        m_engine.convert(server.address(u"/"_s), rightCredentials + QStringList{u"--timeout"_s, u"20"_s});
    if (Engine::usesFullBrowser())
        QEXPECT_FAIL("Negotiate", "Debian's full Chromium 156 crashes, exit code 6", Abort);
    VERIFY_FAILED(conversion, 3);
    QVERIFY2(conversion.run.errors.contains("401"), conversion.run.errors.constData());
    QVERIFY(secretsShownBy(conversion, {"in-the-open"}).isEmpty());
}

void ConvertAuthTest::whatIsSentAfterLoading()
{
    m_server->write(u"closed/post"_s, "nginx says so only of what is there");
    m_server->write(u"closed/later.html"_s,
                    "<!DOCTYPE html><p>begin <script>"
                    "const show=async p=>document.body.append(await(await p).text()+' ');"
                    "onload=()=>setTimeout(async()=>{"
                    "await show(fetch('post',{method:'POST',body:'x'.repeat(5000)}));"
                    "await show(fetch('part.txt',{headers:{'X-Own':'1'}}));"
                    "const x=new XMLHttpRequest;x.onload=()=>document.body.append('by-request');"
                    "x.open('POST','post');x.send('y');"
                    "new Worker(URL.createObjectURL(new Blob([`fetch('${location.origin}/closed/part.txt')"
                    ".then(r=>r.text()).then(t=>postMessage('by-worker-'+t))`]))).onmessage="
                    "e=>document.body.append(e.data)},1000)</script>");
    const Conversion conversion =
        m_engine.convert(m_server->address(u"/closed/later.html"_s), rightCredentials);
    VERIFY_WRITTEN(conversion);
    const QString text = conversion.pdf().text();
    for (const char *word : {"begin", "posted", "fetched", "by-request", "by-worker-fetched"})
        QVERIFY2(text.contains(QLatin1String(word)), qPrintable(text));
}

void ConvertAuthTest::anOpenPageWithClosedPartsOfItsServer()
{
    m_server->write(u"open.html"_s, "<!DOCTYPE html><link rel=stylesheet href=closed/style.css><p>IIIIII"
                                    "<img src=closed/red.png><iframe src=closed/frame.html></iframe>");
    const Conversion conversion = m_engine.convert(m_server->address(u"/open.html"_s), rightCredentials);
    VERIFY_WRITTEN(conversion);
    QVERIFY(conversion.pdf().text().contains(u"framed"_s));
    const QImage page = conversion.pdf().picture();
    QVERIFY(shows(QColor(0, 170, 0), page));
    QVERIFY(shows(Qt::red, page));
    // Without credentials the open page is still whole but for them.
    const Conversion without = m_engine.convert(m_server->address(u"/open.html"_s));
    VERIFY_WRITTEN(without);
    QVERIFY(!shows(Qt::red, without.pdf().picture()));
}

void ConvertAuthTest::redirectsWithinTheServer()
{
    const Conversion conversion = m_engine.convert(m_server->address(u"/inwards"_s), rightCredentials);
    VERIFY_WRITTEN(conversion);
    QVERIFY(conversion.pdf().text().contains(u"fetched"_s));
}

void ConvertAuthTest::partsFromAnotherServer_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("host");
    for (const char *page : {"closed", "open"}) {
        for (const char *host : {"127.0.0.1", "localhost"})
            QTest::addRow("%s page, parts from %s", page, host)
                << QString(QLatin1String(page)) << QString(QLatin1String(host));
    }
}

void ConvertAuthTest::partsFromAnotherServer()
{
    QFETCH(QString, page);
    QFETCH(QString, host);
    const WebServer other(closedLocations(m_folder.path(u"accounts"_s)));
    other.write(u"closed/red.png"_s, plainPicture(Qt::red));
    other.write(u"closed/style.css"_s, "p{color:#f00}");
    other.write(u"closed/part.txt"_s, "leaked");
    other.write(u"closed/frame.html"_s, "leaked<img src=red.png>");
    other.write(u"closed/script.js"_s, "document.body.append('leaked')");
    const QString there = u"http://%1:%2/closed/"_s.arg(host).arg(other.port());
    m_server->write(page == u"closed"_s ? u"closed/mixed.html"_s : u"mixed.html"_s,
                    u"<!DOCTYPE html><p>IIIIII<link rel=stylesheet href=%1style.css><img src=%1red.png>"
                    "<iframe src=%1frame.html></iframe><script src=%1script.js></script>"
                    "<object data=%1frame.html></object>"
                    "<script>for(const credentials of ['include','omit'])fetch('%1part.txt',{credentials})"
                    ".then(r=>r.text()).then(t=>document.body.append(t)).catch(()=>0);"
                    "onload=()=>setTimeout(()=>document.body.append(Object.assign(new "
                    "Image,{src:'%1red.png?late'})),1000)</script>"_s.arg(there)
                        .toUtf8());
    const Conversion conversion =
        m_engine.convert(m_server->address(page == u"closed"_s ? u"/closed/mixed.html"_s : u"/mixed.html"_s),
                         rightCredentials);
    VERIFY_WRITTEN(conversion);
    QVERIFY(conversion.pdf().text().contains(u"IIIIII"_s));
    QVERIFY(!conversion.pdf().text().contains(u"leaked"_s));
    for (const char *part : {"red.png", "style.css", "frame.html", "script.js", "part.txt"})
        QVERIFY2(!other.requests().filter(QLatin1String(part)).isEmpty(), "was not even asked for");
    QCOMPARE(other.authorizations(), QStringList());
}

void ConvertAuthTest::theWayToAnotherServer_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("a redirect") << QString();
    QTest::newRow("a refresh") << u"<!DOCTYPE html><meta http-equiv=refresh content='0;url=%1'>first"_s;
    QTest::newRow("a script") << u"<!DOCTYPE html>first<script>location='%1'</script>"_s;
    QTest::newRow("a late script")
        << u"<!DOCTYPE html>first<script>onload=()=>setTimeout(()=>location='%1',1000)</script>"_s;
    QTest::newRow("a form")
        << u"<!DOCTYPE html>first<form action=%1></form><script>document.forms[0].submit()</script>"_s;
}

/// A server other than that of the address gets no password, whoever sends the browser there.
void ConvertAuthTest::theWayToAnotherServer()
{
    QFETCH(QString, page);
    const WebServer other(closedLocations(m_folder.path(u"accounts"_s)));
    other.write(u"closed/page.html"_s, "leaked");
    for (const char *host : {"127.0.0.1", "localhost"}) {
        const QString there = u"http://%1:%2/closed/page.html"_s.arg(QLatin1String(host)).arg(other.port());
        m_server->write(u"leading.html"_s, QString(page).replace(u"%1"_s, there).toUtf8());
        const Conversion conversion = m_engine.convert(
            m_server->address(page.isEmpty() ? u"/outwards?to="_s + there : u"/leading.html"_s),
            rightCredentials);
        QVERIFY2(!other.requests().isEmpty(), "was not even asked");
        QCOMPARE(other.authorizations(), QStringList());
        VERIFY_FAILED(conversion, 3);
        QVERIFY2(conversion.run.errors.contains("401"), conversion.run.errors.constData());
    }
}

void ConvertAuthTest::aForeignPageGetsNothing_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("inAddress");
    QTest::addColumn<bool>("byHeader");
    for (const char *way : {"redirect", "refresh", "script", "frame", "nested frame", "link"}) {
        for (const char *host : {"127.0.0.1", "localhost"})
            QTest::addRow("%s to %s", way, host)
                << QString(QLatin1String(way)) << QString(QLatin1String(host)) << false << false;
        QTest::addRow("%s with a header", way)
            << QString(QLatin1String(way)) << u"127.0.0.1"_s << false << true;
    }
    QTest::newRow("redirect, credentials in the address") << u"redirect"_s << u"localhost"_s << true << false;
}

/// Whatever a page of another server asks of the named one, which has got its password before, comes without.
void ConvertAuthTest::aForeignPageGetsNothing()
{
    QFETCH(QString, way);
    QFETCH(QString, host);
    QFETCH(bool, inAddress);
    QFETCH(bool, byHeader);
    const WebServer other({});
    const QString foreign = u"http://%1:%2/"_s.arg(host).arg(other.port());
    // Once more for each: what the server has refused once must not be got the second time either.
    const WebServer named(closedLocations(m_folder.path(u"accounts"_s)) +
                          "location = /closed/away { auth_basic realm; auth_basic_user_file " +
                          QFile::encodeName(m_folder.path(u"accounts"_s)) + "; try_files /none @away; }\n" +
                          "location @away { return 302 " + foreign.toUtf8() + "page.html; }\n");
    for (const char *file : {"page.html", "frame.html"})
        named.write(QLatin1String("closed/") + QLatin1String(file), "leaked");
    named.write(u"closed/red.png"_s, plainPicture(Qt::red));
    named.write(u"closed/script.js"_s, "document.body.append('leaked')");
    named.write(u"open.png"_s, plainPicture(Qt::green));
    const QString closed = named.address(u"/closed/"_s);
    other.write(u"worker.js"_s,
                u"fetch('%1part.txt?worker',{mode:'no-cors',credentials:'include'});"_s.arg(closed).toUtf8());
    other.write(
        u"service.js"_s,
        u"oninstall=()=>skipWaiting();onactivate=e=>e.waitUntil(clients.claim().then(()=>"
        "fetch('%1part.txt?service',{mode:'no-cors',credentials:'include'})));onfetch=()=>0"_s.arg(closed)
            .toUtf8());
    other.write(
        u"nest.html"_s,
        u"<iframe src=%1frame.html?nested></iframe><img src=%1red.png?nested>"_s.arg(closed).toUtf8());
    other.write(
        u"page.html"_s,
        u"<!DOCTYPE html><body><p>foreign<img src=%1red.png><img src=%2><img src=%1red.png?again>"
        "<style>p{background:url(%1red.png?style)}</style><link rel=stylesheet href=%1style.css>"
        "<iframe src=%1frame.html></iframe><object data=%1frame.html?object></object>"
        "<embed src=%1frame.html?embed><iframe src=nest.html></iframe><script src=%1script.js></script>"
        "<iframe srcdoc='<img src=%1red.png?srcdoc>'></iframe>"
        "<iframe src='data:text/html,<img src=%1red.png?data>'></iframe>"
        "<iframe sandbox=allow-scripts src=%1frame.html?sandbox></iframe>"
        "<form action=%1post method=post target=f></form><iframe name=f></iframe>"
        "<link rel=prefetch href=%1page.html?prefetch><video src=%1film.mp4></video><script>\n"
        "document.forms[0].submit();open('%1page.html?window');navigator.sendBeacon('%1part.txt?beacon');\n"
        "for(const credentials of ['include','same-origin','omit'])for(const mode of ['cors','no-cors'])"
        "fetch('%1part.txt?'+mode+credentials,{mode,credentials}).catch(()=>0);\n"
        "const x=new XMLHttpRequest;x.withCredentials=true;x.open('GET','%1part.txt?xhr');x.send();\n"
        "new Worker('worker.js');new SharedWorker('worker.js');"
        "navigator.serviceWorker?.register('service.js');\n"
        "new EventSource('%1part.txt?events',{withCredentials:true});new WebSocket('%3socket')\n"
        "</script>"_s.arg(closed, named.address(u"/open.png"_s), QString(closed).replace(u"http"_s, u"ws"_s))
            .toUtf8());
    const QHash<QString, QString> pages{
        {u"refresh"_s, u"own<meta http-equiv=refresh content='0;url=%1page.html'>"_s},
        {u"script"_s, u"own<script>location='%1page.html'</script>"_s},
        {u"frame"_s, u"own<iframe src=%1page.html></iframe>"_s},
        {u"nested frame"_s, u"own<iframe srcdoc='<iframe src=%1page.html></iframe>'></iframe>"_s},
        {u"link"_s, u"own<a href=%1page.html>x</a><script>document.links[0].click()</script>"_s}};
    named.write(u"closed/lead.html"_s, QString(pages[way]).replace(u"%1"_s, foreign).toUtf8());
    QString address = closed + (way == u"redirect"_s ? u"away"_s : u"lead.html"_s);
    if (inAddress)
        address.insert(7, u"user:hunter2-in-the-open@"_s);
    QStringList options{u"--timeout"_s, u"60"_s};
    if (byHeader)
        options +=
            {u"--header"_s, u"Authorization: Basic "_s +
                                QString::fromLatin1(QByteArray("user:hunter2-in-the-open").toBase64())};
    else if (!inAddress)
        options += rightCredentials;
    const Conversion conversion = m_engine.convert(address, options);
    VERIFY_WRITTEN(conversion);
    QVERIFY2(conversion.pdf().text().contains(u"foreign"_s), qPrintable(conversion.pdf().text()));
    QVERIFY2(!conversion.pdf().text().contains(u"leaked"_s), qPrintable(conversion.pdf().text()));
    QVERIFY(!shows(Qt::red, conversion.pdf().picture()));
    QVERIFY2(shows(Qt::green, conversion.pdf().picture()), "what everybody may see is missing");
    for (const char *part : {"red.png", "frame.html", "part.txt", "script.js", "post"})
        QVERIFY2(!named.requests().filter(QLatin1String(part)).isEmpty(), "was not even asked for");
    QStringList with = named.authorizations();
    with.removeIf([](const QString &line) {
        return line.startsWith(u"/closed/away "_s) || line.startsWith(u"/closed/lead.html "_s) ||
               line.startsWith(u"/none "_s);
    });
    QCOMPARE(with, QStringList());
    QVERIFY(!named.authorizations().isEmpty());
}

void ConvertAuthTest::aForeignServerDoesNotSendTheBrowserBack_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("a redirect") << QString();
    QTest::newRow("a refresh") << u"<!DOCTYPE html><meta http-equiv=refresh content='0;url=%1'>first"_s;
    QTest::newRow("a script") << u"<!DOCTYPE html>first<script>location='%1'</script>"_s;
    QTest::newRow("a form")
        << u"<!DOCTYPE html>first<form action=%1></form><script>document.forms[0].submit()</script>"_s;
}

void ConvertAuthTest::aForeignServerDoesNotSendTheBrowserBack()
{
    QFETCH(QString, page);
    const QString target = m_server->address(u"/closed/page.html"_s);
    const WebServer other("location /back { return 302 " + target.toUtf8() + "; }\n");
    other.write(u"page.html"_s, QString(page).replace(u"%1"_s, target).toUtf8());
    const qsizetype before = m_server->authorizations().size();
    const Conversion conversion = m_engine.convert(
        m_server->address(u"/outwards?to="_s) + other.address(page.isEmpty() ? u"/back"_s : u"/page.html"_s),
        rightCredentials);
    VERIFY_FAILED(conversion, 3);
    QVERIFY2(conversion.run.errors.contains("401"), conversion.run.errors.constData());
    QCOMPARE(m_server->authorizations().size(), before);
}

void ConvertAuthTest::aForeignFrameDoesNotLeadThePage_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("location") << u"top.location='%1'"_s;
    QTest::newRow("without a referrer")
        << u"document.head.innerHTML='<meta name=referrer content=no-referrer>';top.location='%1'"_s;
    QTest::newRow("a window") << u"open('%1','_top')"_s;
    QTest::newRow("a link")
        << u"document.body.innerHTML='<a target=_top href=%1>x</a>';document.links[0].click()"_s;
    QTest::newRow("a form") << u"document.body.innerHTML='<form method=post target=_top action=%1></form>';"
                               "document.forms[0].submit()"_s;
}

void ConvertAuthTest::aForeignFrameDoesNotLeadThePage()
{
    QFETCH(QString, script);
    const WebServer other({});
    other.write(u"frame.html"_s, u"<body>frame<script>onload=()=>setTimeout(()=>{%1},100)</script>"_s
                                     .arg(script.replace(u"%1"_s, m_server->address(u"/closed/led.html"_s)))
                                     .toUtf8());
    m_server->write(u"closed/led.html"_s, "led");
    m_server->write(u"closed/around.html"_s,
                    u"own<iframe src=%1></iframe>"_s.arg(other.address(u"/frame.html"_s)).toUtf8());
    const Conversion conversion =
        m_engine.convert(m_server->address(u"/closed/around.html"_s), rightCredentials);
    VERIFY_FAILED(conversion, 3);
    QVERIFY2(conversion.run.errors.contains("401"), conversion.run.errors.constData());
    QVERIFY(m_server->authorizations().filter(u"led.html"_s).isEmpty());
}

void ConvertAuthTest::anOwnPageWithAForeignFrameLeadsOn()
{
    const WebServer other({});
    other.write(u"frame.html"_s, "frame");
    m_server->write(u"closed/on.html"_s,
                    u"own<iframe src=%1></iframe><script>onload=()=>location='page.html'</script>"_s
                        .arg(other.address(u"/frame.html"_s))
                        .toUtf8());
    const Conversion conversion = m_engine.convert(m_server->address(u"/closed/on.html"_s), rightCredentials);
    VERIFY_WRITTEN(conversion);
    QVERIFY(conversion.pdf().text().contains(u"fetched"_s));
}

void ConvertAuthTest::allKindsOfOwnDocuments()
{
    const WebServer other({});
    other.write(u"frame.html"_s, "foreign");
    m_server->write(u"closed/worker.js"_s, "fetch('part.txt?worker').then(r=>postMessage(r.status))");
    m_server->write(u"closed/service.js"_s,
                    "oninstall=()=>skipWaiting();onactivate=e=>e.waitUntil(clients.claim());"
                    "onfetch=e=>e.respondWith(fetch(e.request))");
    m_server->write(u"closed/nested.html"_s, "<iframe src=frame.html></iframe>");
    m_server->write(u"closed/events"_s, "data: x\n\n");
    m_server->write(u"closed/kinds.html"_s,
                    u"<!DOCTYPE html><body><iframe src=nested.html></iframe>"
                    "<iframe srcdoc='<img src=/closed/red.png?srcdoc>'></iframe>"
                    "<iframe sandbox src=frame.html?sandboxed></iframe><iframe name=later></iframe>"
                    "<iframe src=http://localhost:%1/frame.html></iframe><script>"
                    "const say=t=>document.body.append(t+' ');"
                    "new Worker('worker.js').onmessage=e=>say('worker'+e.data);"
                    "new EventSource('events');"
                    "fetch('part.txt',{method:'POST',body:'x'}).then(r=>say('post'+r.status));"
                    "fetch('part.txt',{redirect:'error'}).then(r=>say('error'+r.status));"
                    "onload=()=>{window.later.location='frame.html?later'};</script>"_s.arg(other.port())
                        .toUtf8());
    const Conversion conversion =
        m_engine.convert(m_server->address(u"/closed/kinds.html"_s), rightCredentials);
    VERIFY_WRITTEN(conversion);
    const QString text = conversion.pdf().text();
    for (const QString &word : {u"worker200"_s, u"post405"_s, u"error200"_s, u"foreign"_s})
        QVERIFY2(text.contains(word), qPrintable(text));
    QCOMPARE(text.count(u"framed"_s), 3);
    const QStringList requests = m_server->requests();
    for (const QString &path : {u"red.png"_s, u"frame.html"_s, u"events"_s})
        QVERIFY2(!requests.filter(path + u" 200"_s).isEmpty(), qPrintable(path));
    // A service worker.
    m_server->write(u"closed/served.html"_s,
                    "<!DOCTYPE html><body><script>navigator.serviceWorker.register('service.js')"
                    ".then(()=>navigator.serviceWorker.ready).then(()=>fetch('part.txt'))"
                    ".then(r=>r.text()).then(t=>document.body.append(t))</script>");
    const Conversion served = m_engine.convert(m_server->address(u"/closed/served.html"_s), rightCredentials);
    VERIFY_WRITTEN(served);
    QCOMPARE(served.pdf().text(), u"fetched"_s);
}

void ConvertAuthTest::hostsInOtherSpellings_data()
{
    QTest::addColumn<QString>("host");
    for (const char *host : {"LOCALHOST", "localhost.", "127.1", "0x7f.0.0.1", "2130706433", "[::1]",
                             "[0:0:0::1]", "loc%61lhost"})
        QTest::newRow(host) << QString(QLatin1String(host));
}

void ConvertAuthTest::hostsInOtherSpellings()
{
    QFETCH(QString, host);
    if (host.startsWith(u'[') && !QFile::exists(u"/proc/net/if_inet6"_s))
        QSKIP("there is no IPv6 here");
    const int port = freePort();
    const WebServer server(
        (host.startsWith(u'[') ? "listen [::1]:" + QByteArray::number(port) + ";\n" : QByteArray()) +
        closedLocations(m_folder.path(u"accounts"_s)));
    server.write(u"closed/page.html"_s, "<p>inside<img src=red.png>");
    server.write(u"closed/red.png"_s, plainPicture(Qt::red));
    const Conversion conversion = m_engine.convert(
        u"http://%1:%2/closed/page.html"_s.arg(host).arg(host.startsWith(u'[') ? port : server.port()),
        rightCredentials);
    VERIFY_WRITTEN(conversion);
    QVERIFY(conversion.pdf().text().contains(u"inside"_s));
    QVERIFY(shows(Qt::red, conversion.pdf().picture()));
}

void ConvertAuthTest::credentialsInTheAddress_data()
{
    basicWithTheRightPassword_data();
}

void ConvertAuthTest::credentialsInTheAddress()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    const QString userInfo = QString::fromLatin1(QUrl::toPercentEncoding(userName) + ':' +
                                                 QUrl::toPercentEncoding(password) + '@');
    QString address = m_server->address(u"/closed/page.html"_s);
    address.insert(7, userInfo);
    const Conversion conversion = m_engine.convert(address);
    VERIFY_WRITTEN(conversion);
    const QString text = conversion.pdf().text();
    for (const char *word : {"IIIIII", "scripted", "framed"})
        QVERIFY2(text.contains(QLatin1String(word)), word);
    QCOMPARE(secretsShownBy(conversion, {userInfo.toUtf8()}), QStringList());
    // Those of the options are for the same server and come to the same.
    VERIFY_WRITTEN(m_engine.convert(address, credentials(userName, password)));
}

void ConvertAuthTest::credentialsInTheAddressDoNotHinderScripts()
{
    QString address = m_server->address(u"/closed/page.html"_s);
    address.insert(7, u"user:hunter2-in-the-open@"_s);
    const Conversion conversion = m_engine.convert(address);
    VERIFY_WRITTEN(conversion);
    QVERIFY(conversion.pdf().text().contains(u"fetched"_s));
}

void ConvertAuthTest::credentialsInTheAddressAreNotInThePdf()
{
    m_server->write(u"closed/links.html"_s, "<!DOCTYPE html><p><a href=page.html>next</a>"
                                            "<script>document.body.append(document.URL)</script>");
    QString address = m_server->address(u"/closed/links.html"_s);
    address.insert(7, u"user:hunter2-in-the-open@"_s);
    const Conversion conversion = m_engine.convert(address);
    VERIFY_WRITTEN(conversion);
    QCOMPARE(conversion.pdf().links(), QStringList{m_server->address(u"/closed/page.html"_s)});
    QVERIFY2(!conversion.pdf().text().contains(u"in-the-open"_s), qPrintable(conversion.pdf().text()));
}

void ConvertAuthTest::wrongCredentialsInTheAddress()
{
    QString address = m_server->address(u"/closed/page.html"_s);
    address.insert(7, u"user:hunter3-in-the-open@"_s);
    const Conversion conversion = m_engine.convert(address);
    VERIFY_FAILED(conversion, 3);
    QVERIFY2(conversion.run.errors.contains("401"), conversion.run.errors.constData());
    QCOMPARE(secretsShownBy(conversion, {"in-the-open"}), QStringList());
}

void ConvertAuthTest::credentialsInTheAddressAreNotForOthers()
{
    const WebServer other(closedLocations(m_folder.path(u"accounts"_s)));
    other.write(u"closed/red.png"_s, plainPicture(Qt::red));
    m_server->write(
        u"closed/foreign.html"_s,
        u"<!DOCTYPE html>IIIIII<img src=http://127.0.0.1:%1/closed/red.png>"_s.arg(other.port()).toUtf8());
    QString address = m_server->address(u"/closed/foreign.html"_s);
    address.insert(7, u"user:hunter2-in-the-open@"_s);
    const Conversion conversion = m_engine.convert(address);
    VERIFY_WRITTEN(conversion);
    QVERIFY(!other.requests().isEmpty());
    QCOMPARE(other.authorizations(), QStringList());
}

void ConvertAuthTest::smallTextInClosedPictures_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("in the page") << u"<img src=small.svg>"_s;
    QTest::newRow("drawn")
        << u"<svg width=120 height=30><image href=small.svg width=120 height=30 /></svg>"_s;
    QTest::newRow("in a frame") << u"<iframe src=drawing.html></iframe>"_s;
    QTest::newRow("in all of them")
        << u"<img src=small.svg><iframe src=drawing.html></iframe><img src=small.svg?2>"_s;
    QTest::newRow("in an open page") << QString();
}

/// Requests get their answer while pictures are enlarged, and afterwards.
void ConvertAuthTest::smallTextInClosedPictures()
{
    QFETCH(QString, page);
    const bool isOpen = page.isEmpty();
    m_server->write(u"closed/small.svg"_s, smallDrawing);
    m_server->write(u"closed/drawing.html"_s, "<!DOCTYPE html><img src=small.svg>");
    for (const char *when : {"meanwhile", "printing"})
        m_server->write(u"closed/%1.png"_s.arg(QLatin1String(when)), plainPicture(Qt::red));
    m_server->write(
        isOpen ? u"drawings.html"_s : u"closed/drawings.html"_s,
        u"<!DOCTYPE html><base href=/closed/><body><img src=small.svg?first>%1<script>"
        "const load=when=>{new Image().src=when+'.png'};"
        "new MutationObserver(()=>load('meanwhile')).observe(document.images[0],{attributes:true});"
        "addEventListener('beforeprint',()=>load('printing'))</script>"_s.arg(page)
            .toUtf8());
    const qsizetype before = m_server->requests().size();
    const Conversion conversion =
        m_engine.convert(m_server->address(isOpen ? u"/drawings.html"_s : u"/closed/drawings.html"_s),
                         rightCredentials + QStringList{u"--minimum-font-size"_s, u"12"_s});
    VERIFY_WRITTEN(conversion);
    const QList<double> sizes = conversion.pdf().fontSizes();
    QVERIFY(!sizes.isEmpty());
    QVERIFY2(*std::min_element(sizes.begin(), sizes.end()) >= 11.6, qPrintable(conversion.pdf().text()));
    const QStringList requests = m_server->requests().mid(before);
    for (const char *when : {"meanwhile", "printing"}) {
        const QStringList asked = requests.filter(QLatin1String(when));
        QVERIFY2(!asked.isEmpty(), when);
        for (const QString &request : asked)
            QVERIFY2(request.endsWith(u" 200"_s), qPrintable(request));
    }
}

/// Neither from the browser's caches, where they lie when the page has been given them.
void ConvertAuthTest::aForeignFrameGetsNothingThatThePageShows()
{
    const WebServer other({});
    m_server->write(u"closed/kept/small.svg"_s, smallDrawing);
    m_server->write(u"closed/kept/script.js"_s, "document.body.append('scripted ')");
    m_server->write(u"closed/kept/frame.html"_s, "framed");
    const QString closed = m_server->address(u"/closed/kept/"_s);
    other.write(u"frame.html"_s, u"<!DOCTYPE html><body>foreign<img width=120 height=30 "
                                 u"src=%1small.svg><script src=%1script.js></script>"
                                 "<iframe src=%1frame.html></iframe>"_s.arg(closed)
                                     .toUtf8());
    for (const char *host : {"127.0.0.1", "localhost"}) {
        m_server->write(
            u"closed/kept/around.html"_s,
            u"<!DOCTYPE html><body><img src=small.svg><script src=script.js></script>"
            "<iframe src=frame.html></iframe><script>onload=()=>document.body.append(Object.assign("
            "document.createElement('iframe'),{src:'http://%1:%2/frame.html',height:500}))</script>"_s
                .arg(QLatin1String(host))
                .arg(other.port())
                .toUtf8());
        for (const QStringList &more : {QStringList(), QStringList{u"--minimum-font-size"_s, u"12"_s}}) {
            const Conversion conversion =
                m_engine.convert(m_server->address(u"/closed/kept/around.html"_s), rightCredentials + more);
            VERIFY_WRITTEN(conversion);
            const QString text = conversion.pdf().text();
            for (const char *word : {"foreign", "drawn", "scripted", "framed"})
                QVERIFY2(text.count(QLatin1String(word)) == 1, qPrintable(text));
        }
    }
}

void ConvertAuthTest::theSecretsShowNowhere_data()
{
    QTest::addColumn<QString>("userInfo");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("variables");
    const QStringList variables{u"QUIRELLE_USERNAME"_s, u"secret-user"_s, u"QUIRELLE_PASSWORD"_s,
                                u"secret-password"_s};
    QTest::newRow("in options") << QString() << credentials(u"secret-user"_s, u"secret-password"_s)
                                << QStringList();
    QTest::newRow("in the address") << u"secret-user:secret-password@"_s << QStringList() << QStringList();
    // Between "http:" and the name.
    QTest::newRow("in the address, oddly written")
        << uR"(\\secret-user:secret-password@)"_s << QStringList() << QStringList();
    QTest::newRow("in variables") << QString() << QStringList() << variables;
    QTest::newRow("one in a variable, and one in an option")
        << QString() << QStringList{u"--password"_s, u"secret-password"_s} << variables.mid(0, 2);
}

void ConvertAuthTest::theSecretsShowNowhere()
{
    QFETCH(QString, userInfo);
    QFETCH(QStringList, options);
    QFETCH(QStringList, variables);
    Engine engine;
    for (qsizetype i = 0; i < variables.size(); i += 2)
        engine.setVariable(variables[i], variables[i + 1]);
    SilentServer server;
    const auto job = engine.start(
        options + QStringList{server.address(u"/page.html"_s).insert(7, userInfo), engine.freshOutput()});
    QVERIFY(!server.awaitRequest().isEmpty());
    server.answer("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=realm\r\nContent-Length: 0\r\n"
                  "Connection: close\r\n\r\n");
    server.hangUp();
    const QByteArray encoded = QByteArray("secret-user:secret-password").toBase64();
    const QByteArray request = server.awaitRequest();
    QVERIFY2(request.contains("Authorization: Basic " + encoded), request.constData());
    server.answer("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<p>the beginning of a slow page");

    // The page is loading now, and goes on to for as long as this looks.
    const QByteArrayList secrets{"secret-user", "secret-password", encoded};
    for (int look = 0; look < 20; ++look) {
        for (const QByteArray &secret : secrets) {
            for (const ProcessInfo &process : processesMentioning(secret))
                QFAIL(qPrintable(u"process %1 shows %2"_s.arg(process.id).arg(QString::fromLatin1(secret))));
        }
        QTest::qWait(25);
    }
    QVERIFY(!descendantsOf(job->processId()).isEmpty() || !engine.servers().isEmpty());
    for (const QString &folder :
         {engine.temporaryFolder(), engine.home(), QFileInfo(engine.logPath()).path()})
        QCOMPARE(filesHolding(folder, secrets), QStringList());
    server.hangUp();
    QVERIFY(job->waitForFinished(60000));
    QVERIFY(!job->readAllStandardError().contains("secret"));
    QCOMPARE(engine.logLines().size(), 1);
    for (const QString &folder :
         {engine.temporaryFolder(), engine.home(), QFileInfo(engine.logPath()).path()})
        QCOMPARE(filesHolding(folder, secrets), QStringList());
}

void ConvertAuthTest::theLogOfThePipeHoldsNoPasswords()
{
    Engine engine;
    engine.setIdleSeconds(0);
    engine.setVariable(u"QT_LOGGING_RULES"_s, u"quirelle.pipe.debug=true"_s);
    const ProgramResult result =
        engine.run(credentials(u"user"_s, u"hunter2-in-the-open"_s) +
                   QStringList{u"-p"_s, u"http://other:hunter3@127.0.0.1:%1"_s.arg(m_server->port()),
                               m_server->address(u"/closed/page.html"_s), engine.freshOutput()});
    QVERIFY2(result.errors.contains("\"Authorization\",\"value\":\"***"), result.errors.constData());
    const QByteArray sent = QByteArray("user:hunter2-in-the-open").toBase64();
    for (const QByteArray &secret : {QByteArray("hunter"), sent})
        QVERIFY2(!result.errors.contains(secret), secret.constData());
}

void ConvertAuthTest::cleanupTestCase()
{
    m_server.reset();
    QCOMPARE(m_engine.leftBehind(), QString());
}

QTEST_GUILESS_MAIN(ConvertAuthTest)
#include "tst_convertauth.moc"
