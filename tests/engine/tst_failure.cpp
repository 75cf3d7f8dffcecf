#include "engine/job/failure.h"

#include <QTest>

using namespace Qt::StringLiterals;

class FailureTest : public QObject
{
    Q_OBJECT

private slots:
    void keepsItsCodeAndMessage();
    void isOneLine_data();
    void isOneLine();
    void ordinaryTextStaysAsItIs();
    void longTextIsCut();
    void credentialsAreRemoved_data();
    void credentialsAreRemoved();
};

void FailureTest::keepsItsCodeAndMessage()
{
    const Failure failure(ExitCode::NotLoaded, u"größer als 100 %"_s);
    QCOMPARE(failure.code(), ExitCode::NotLoaded);
    QCOMPARE(failure.message(), u"größer als 100 %"_s);
    QCOMPARE(QByteArray(failure.what()), failure.message().toUtf8());
}

void FailureTest::isOneLine_data()
{
    QTest::addColumn<QString>("breaking");
    QTest::newRow("line feed") << u"\n"_s;
    QTest::newRow("carriage return") << u"\r"_s;
    QTest::newRow("vertical tab") << u"\v"_s;
    QTest::newRow("form feed") << u"\f"_s;
    QTest::newRow("escape") << u"\x1b"_s;
    QTest::newRow("null") << QString(QChar(u'\0'));
    QTest::newRow("delete") << u"\x7f"_s;
    QTest::newRow("next line") << QString(QChar(0x85));
    QTest::newRow("line separator") << QString(QChar(0x2028));
    QTest::newRow("paragraph separator") << QString(QChar(0x2029));
    QTest::newRow("right-to-left override") << QString(QChar(0x202e));
}

void FailureTest::isOneLine()
{
    QFETCH(QString, breaking);
    const QString message = Failure(ExitCode::NotLoaded, u"a%1b"_s.arg(breaking)).message();
    QVERIFY2(!message.contains(breaking), qPrintable(message));
    QVERIFY(message.startsWith(u'a') && message.endsWith(u'b'));
    QCOMPARE(message, onOneLine(u"a%1b"_s.arg(breaking)));
    // Two different texts never look alike.
    QVERIFY(message.contains(QString::number(breaking[0].unicode(), 16)));
}

void FailureTest::ordinaryTextStaysAsItIs()
{
    for (const QString &text : {u""_s, u"plain"_s, u"a b"_s, u"ä 日本語 🌊 עברית"_s, u"\\u000a"_s, u"%1 %2"_s})
        QCOMPARE(onOneLine(text), text);
}

void FailureTest::longTextIsCut()
{
    QVERIFY(onOneLine(QString(100000, u'x')).size() <= 512);
    QVERIFY(onOneLine(QString(100000, u'\n')).size() <= 512);
    QCOMPARE(onOneLine(QString(500, u'x')), QString(500, u'x'));
    // A letter outside the basic plane is not cut in two.
    const QString waves = u"x"_s + u"🌊"_s.repeated(1000);
    QVERIFY(onOneLine(waves).isValidUtf16());
    const QString otherWaves = u"🌊"_s.repeated(1000);
    QVERIFY(onOneLine(otherWaves).isValidUtf16());
    // What stands at the end is the reason.
    const QString message =
        Failure(ExitCode::NotLoaded, QString(900, u'x') + u": there is no such file"_s).message();
    QVERIFY2(message.startsWith(u"xxx"_s) && message.endsWith(u"xxx: there is no such file"_s),
             qPrintable(message));
}

void FailureTest::credentialsAreRemoved_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("clean");
    QTest::newRow("none") << u"http://example.com/a"_s << u"http://example.com/a"_s;
    QTest::newRow("name and password") << u"http://user:hunter2@example.com/a"_s << u"http://example.com/a"_s;
    QTest::newRow("name") << u"https://user@example.com"_s << u"https://example.com"_s;
    QTest::newRow("an at sign in the password")
        << u"http://user:hunter2@x@example.com/"_s << u"http://example.com/"_s;
    QTest::newRow("a colon in the password")
        << u"http://user:hun:ter2@example.com/"_s << u"http://example.com/"_s;
    QTest::newRow("an at sign in the path") << u"http://example.com/a@b"_s << u"http://example.com/a@b"_s;
    QTest::newRow("an at sign in the query")
        << u"http://example.com?u=a@b"_s << u"http://example.com?u=a@b"_s;
    QTest::newRow("an at sign in the fragment") << u"http://example.com#a@b"_s << u"http://example.com#a@b"_s;
    QTest::newRow("a proxy") << u"socks5://user:hunter2@host:1080"_s << u"socks5://host:1080"_s;
    QTest::newRow("capitals") << u"HTTP://user:hunter2@host"_s << u"HTTP://host"_s;
    QTest::newRow("one slash") << u"http:/user:hunter2@host/"_s << u"http:/host/"_s;
    QTest::newRow("backslashes") << u"http:\\\\user:hunter2@host\\a"_s << u"http:\\\\host\\a"_s;
    QTest::newRow("twice") << u"http://a@/user:hunter2@host/"_s << u"http:///host/"_s;
    QTest::newRow("no scheme") << u"user:hunter2@host:8080/a"_s << u"host:8080/a"_s;
    QTest::newRow("no scheme, name alone") << u"user@host"_s << u"host"_s;
    QTest::newRow("a blank before it") << u" http://user:hunter2@host/"_s << u" http://host/"_s;
    QTest::newRow("backslashes") << uR"(http:\\user:hunter2@host/)"_s << uR"(http:\\host/)"_s;
    QTest::newRow("a line end in the scheme") << u"ht\ntp://user:hunter2@host/"_s << u"ht\ntp://host/"_s;
    QTest::newRow("a slash in the password") << u"http://user:hun/ter2@host/"_s << u"http://host/"_s;
    QTest::newRow("a hash in the password") << u"http://user:hun#ter2@host/"_s << u"http://host/"_s;
    QTest::newRow("a question mark in the password, no scheme") << u"user:hun?ter2@host"_s << u"host"_s;
    QTest::newRow("a port before an at sign") << u"http://host:8080/a:b@c"_s << u"http://host:8080/a:b@c"_s;
    QTest::newRow("an address of numbers before an at sign")
        << u"http://[::1]:8080/@c"_s << u"http://[::1]:8080/@c"_s;
    QTest::newRow("a path") << u"/home/me/a@b.html"_s << u"/home/me/a@b.html"_s;
    QTest::newRow("nothing") << u""_s << u""_s;
}

void FailureTest::credentialsAreRemoved()
{
    QFETCH(QString, address);
    QFETCH(QString, clean);
    QCOMPARE(withoutCredentials(address), clean);
}

QTEST_GUILESS_MAIN(FailureTest)
#include "tst_failure.moc"
