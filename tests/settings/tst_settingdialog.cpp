#include "settings/choices.h"
#include "settings/settingdialog.h"
#include "settings/settingsfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace
{

const QStringList g_paperTexts{
    "Default",
    "A0 (841x1189 mm)",
    "A1 (594x841 mm)",
    "A2 (420x594 mm)",
    "A3 (297x420 mm)",
    "A4 (210x297 mm)",
    "A5 (148x210 mm)",
    "A6 (105x148 mm)",
    "A7 (74x105 mm)",
    "A8 (52x74 mm)",
    "A9 (37x52 mm)",
    "B0 (1000x1414 mm)",
    "B1 (707x1000 mm)",
    "B2 (500x707 mm)",
    "B3 (353x500 mm)",
    "B4 (250x353 mm)",
    "B5 (176x250 mm)",
    "B6 (125x176 mm)",
    "B7 (88x125 mm)",
    "B8 (62x88 mm)",
    "B9 (33x62 mm)",
    "B10 (31x44 mm)",
    "C5E (163x229 mm)",
    "Comm10E (105x241 mm)",
    "DLE (105x241 mm)",
    "Executive (190.5x254 mm)",
    "Folio (210x330 mm)",
    "Ledger (431.8x279. 4mm)",
    "Legal (215.9x355.6 mm)",
    "Letter (215.9x279.4 mm)",
    "Tabloid (279.4x431.8 mm)",
};
const QStringList g_fontTexts{"Default", "9",  "11", "12", "14", "16", "18", "20",
                              "22",      "26", "28", "36", "48", "56", "72"};

/// Flag key and check box.
constexpr std::array<std::pair<const char *, const char *>, 6> g_flags{{
    {"NoWebLink", "checkBox_NoWebLink"},
    {"Grayscale", "checkBox_Grayscale"},
    {"DisableJs", "checkBox_DisJs"},
    {"NoImages", "checkBox_NotLoadImages"},
    {"LowQuality", "checkBox_LowQuality"},
    {"NoBackground", "checkBox_NoBackground"},
}};
/// Text key and line edit.
constexpr std::array<std::pair<const char *, const char *>, 4> g_texts{{
    {"Title", "lineEdit_Title"},
    {"AuthUser", "lineEdit_AuthUser"},
    {"Password", "lineEdit_Password"},
    {"Proxy", "lineEdit_Proxy"},
}};

template <typename Widget>
Widget *child(const QDialog &dialog, const char *name)
{
    auto *widget = dialog.findChild<Widget *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

QStringList items(const QDialog &dialog, const char *name)
{
    const auto *list = child<QComboBox>(dialog, name);
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->itemText(i));
    return texts;
}

QString stored(const char *key)
{
    const QSettings settings(settingsFilePath(), QSettings::IniFormat);
    return settings.value(QLatin1String("/SettingInfo/") + QLatin1String(key), QStringLiteral("absent"))
        .toString();
}

void store(const char *key, const QString &value)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue(QLatin1String("/SettingInfo/") + QLatin1String(key), value);
}

QByteArray fileContent()
{
    QFile file(settingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("no file");
}

void press(const QDialog &dialog, const char *button)
{
    QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
}

/// Shows the dialog as the window does, and runs an answer on it.
int showing(SettingDialog &dialog, const std::function<void()> &answer)
{
    QTimer once;
    once.setSingleShot(true);
    QObject::connect(&once, &QTimer::timeout, &dialog, [&dialog, &answer] {
        // Only an active window has the keyboard.
        if (!QTest::qWaitForWindowActive(&dialog))
            qCritical("the dialog does not become active");
        answer();
    });
    once.start(0);
    return dialog.exec();
}

void typeFontSize(const SettingDialog &dialog, const QString &text)
{
    QLineEdit *edit = child<QComboBox>(dialog, "comboBox_FontSize")->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
}

/// Answers every text of one context with that text in brackets.
class Bracketing : public QTranslator
{
    Q_OBJECT

public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        return qstrcmp(context, "SettingDialog") == 0
                   ? QLatin1Char('[') + QLatin1String(source) + QLatin1Char(']')
                   : QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

class TestSettingDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(settingsFilePath()); }
    void cleanupTestCase() { QFile::remove(settingsFilePath()); }

    // The class and its form

    void slotsStandInTheirOrder()
    {
        const QMetaObject &meta = SettingDialog::staticMetaObject;
        const QList<QByteArray> expected{"OnButtonOk()", "OnButtonCancel()", "OnButtonReset()",
                                         "OnChangePageSize()", "OnFontSizeKillForce()"};
        QCOMPARE(meta.methodCount() - meta.methodOffset(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QMetaMethod method = meta.method(meta.methodOffset() + i);
            QCOMPARE(method.methodSignature(), expected.at(i));
            QCOMPARE(method.methodType(), QMetaMethod::Slot);
            QCOMPARE(method.access(), QMetaMethod::Public);
        }
    }

    void slotIsConnectedByName_data()
    {
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QByteArray>("slot");
        QTest::newRow("pushButton_Cancel") << QByteArray(SIGNAL(clicked())) << QByteArray(SLOT(close()));
        QTest::newRow("pushButton_Ok") << QByteArray(SIGNAL(clicked())) << QByteArray(SLOT(OnButtonOk()));
        QTest::newRow("pushButton_Reset")
            << QByteArray(SIGNAL(clicked())) << QByteArray(SLOT(OnButtonReset()));
        QTest::newRow("comboBox_PageSize")
            << QByteArray(SIGNAL(currentIndexChanged(int))) << QByteArray(SLOT(OnChangePageSize()));
    }
    void slotIsConnectedByName()
    {
        QFETCH(QByteArray, signal);
        QFETCH(QByteArray, slot);
        const SettingDialog dialog;
        const auto *control = child<QWidget>(dialog, QTest::currentDataTag());
        QVERIFY(QObject::disconnect(control, signal, &dialog, slot));
        QVERIFY(!QObject::disconnect(control, signal, &dialog, slot));
    }

    void formHasItsMeasures()
    {
        SettingDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("SettingDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Setting"));
        QCOMPARE(dialog.size(), QSize(462, 404));
        QCOMPARE(dialog.maximumSize(), QSize(16777215, 16777215));
        // No smaller than what it shows.
        dialog.resize(100, 100);
        QCOMPARE(dialog.size(), QSize(462, 404));
        QCOMPARE(dialog.windowIcon().pixmap(64, 64).toImage(),
                 QIcon(QStringLiteral(":/MyImage/Image/Main.png")).pixmap(64, 64).toImage());
        QCOMPARE(child<QWidget>(dialog, "widget")->geometry(), QRect(22, 23, 421, 301));
        QVERIFY(qobject_cast<QVBoxLayout *>(child<QWidget>(dialog, "widget")->layout()));
        const QWidget *row = child<QPushButton>(dialog, "pushButton_Ok")->parentWidget();
        QCOMPARE(row->geometry(), QRect(190, 350, 246, 32));
        const auto *layout = qobject_cast<QHBoxLayout *>(row->layout());
        QVERIFY(layout);
        QCOMPARE(layout->itemAt(0)->widget(), child<QPushButton>(dialog, "pushButton_Reset"));
        QCOMPARE(layout->itemAt(1)->widget(), child<QPushButton>(dialog, "pushButton_Cancel"));
        QCOMPARE(layout->itemAt(2)->widget(), child<QPushButton>(dialog, "pushButton_Ok"));
    }

    void controlsHaveTheirProperties()
    {
        const SettingDialog dialog;
        QVERIFY(!child<QComboBox>(dialog, "comboBox_PageSize")->isEditable());
        QCOMPARE(child<QComboBox>(dialog, "comboBox_PageSize")->minimumWidth(), 221);
        QVERIFY(!child<QComboBox>(dialog, "comboBox_Orientation")->isEditable());
        QVERIFY(child<QComboBox>(dialog, "comboBox_FontSize")->isEditable());
        QCOMPARE(child<QLineEdit>(dialog, "lineEdit_Title")->maxLength(), 100);
        QCOMPARE(child<QLineEdit>(dialog, "lineEdit_AuthUser")->maxLength(), 100);
        QCOMPARE(child<QLineEdit>(dialog, "lineEdit_Password")->maxLength(), 32767);
        QCOMPARE(child<QLineEdit>(dialog, "lineEdit_Password")->echoMode(), QLineEdit::Normal);
        QCOMPARE(child<QLineEdit>(dialog, "lineEdit_Proxy")->maxLength(), 32767);
    }

    void labelNamesItsControl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("buddy");
        QTest::newRow("label_2") << "Paper Size:"
                                 << "comboBox_PageSize";
        QTest::newRow("label") << "Orientation:"
                               << "comboBox_Orientation";
        QTest::newRow("label_6") << "Font Size:"
                                 << "comboBox_FontSize";
        QTest::newRow("label_7") << "Title:"
                                 << "lineEdit_Title";
        QTest::newRow("label_8") << "HTTP Authentication Username:"
                                 << "lineEdit_AuthUser";
        QTest::newRow("label_3") << "HTTP Authentication Password:"
                                 << "lineEdit_Password";
        QTest::newRow("label_4") << "Use a Proxy:"
                                 << "lineEdit_Proxy";
    }
    void labelNamesItsControl()
    {
        QFETCH(QString, text);
        QFETCH(QString, buddy);
        const SettingDialog dialog;
        const auto *label = child<QLabel>(dialog, QTest::currentDataTag());
        QCOMPARE(label->text(), text);
        QVERIFY(label->buddy());
        QCOMPARE(label->buddy()->objectName(), buddy);
    }

    void buttonText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("pushButton_Reset") << "Reset";
        QTest::newRow("pushButton_Cancel") << "Cancle";
        QTest::newRow("pushButton_Ok") << "OK";
        QTest::newRow("checkBox_NoWebLink") << "No Hyperlink";
        QTest::newRow("checkBox_NotLoadImages") << "No Image";
        QTest::newRow("checkBox_Grayscale") << "Grayscale";
        QTest::newRow("checkBox_LowQuality") << "Low Quality";
        QTest::newRow("checkBox_DisJs") << "Disable Javascript";
        QTest::newRow("checkBox_NoBackground") << "No Background";
    }
    void buttonText()
    {
        QFETCH(QString, text);
        const SettingDialog dialog;
        QCOMPARE(child<QAbstractButton>(dialog, QTest::currentDataTag())->text(), text);
    }

    void boxesStandInThreeColumns()
    {
        SettingDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const auto place = [&](const char *name) {
            const QWidget *box = child<QCheckBox>(dialog, name);
            return box->mapTo(&dialog, QPoint());
        };
        const QPoint first = place("checkBox_NoWebLink");
        QCOMPARE(place("checkBox_NotLoadImages").x(), first.x());
        QVERIFY(place("checkBox_NotLoadImages").y() > first.y());
        QCOMPARE(place("checkBox_Grayscale").y(), first.y());
        QVERIFY(place("checkBox_Grayscale").x() > first.x());
        QCOMPARE(place("checkBox_LowQuality").x(), place("checkBox_Grayscale").x());
        QVERIFY(place("checkBox_DisJs").x() > place("checkBox_Grayscale").x());
        QCOMPARE(place("checkBox_NoBackground").x(), place("checkBox_DisJs").x());
        QCOMPARE(place("checkBox_NoBackground").y(), place("checkBox_NotLoadImages").y());
    }

    void hintShowsTwoFormsOfAProxy()
    {
        const SettingDialog dialog;
        const auto *hint = child<QTextEdit>(dialog, "textEdit");
        QCOMPARE(hint->styleSheet(), QStringLiteral("background-color:transparent;"));
        const QStringList lines = hint->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("http://username:password@proxyhost:8080"));
        QVERIFY(lines.at(1).startsWith(QLatin1Char(' ')));
        QCOMPARE(lines.at(1).trimmed(), QStringLiteral("socks5://proxyhost"));
    }

    void nothingIsCutOff_data()
    {
        QTest::addColumn<double>("factor");
        QTest::newRow("default font") << 1.0;
        QTest::newRow("a fifth larger") << 1.2;
    }
    void nothingIsCutOff()
    {
        QFETCH(double, factor);
        const QFont before = QApplication::font();
        QFont font = before;
        font.setPointSizeF(font.pointSizeF() * factor);
        QApplication::setFont(font);
        SettingDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect panel = child<QWidget>(dialog, "widget")->rect();
        for (const QWidget *each : child<QWidget>(dialog, "widget")
                                       ->findChildren<QWidget *>(QRegularExpression(
                                           QStringLiteral("^(label|comboBox|lineEdit|checkBox)")))) {
            QVERIFY2(each->width() >= each->minimumSizeHint().width(), qPrintable(each->objectName()));
            QVERIFY2(each->height() >= each->minimumSizeHint().height(), qPrintable(each->objectName()));
            QVERIFY2(panel.contains(each->geometry()), qPrintable(each->objectName()));
        }
        for (const QPushButton *each : dialog.findChildren<QPushButton *>())
            QVERIFY2(each->width() >= each->fontMetrics().horizontalAdvance(each->text()) + 8,
                     qPrintable(each->objectName()));
        const auto *hint = child<QTextEdit>(dialog, "textEdit");
        QVERIFY(hint->document()->size().height() <= hint->viewport()->height());
        QVERIFY(hint->document()->idealWidth() <= hint->viewport()->width());
        QApplication::setFont(before);
    }

    void controlsBehindLabelsStandInLine()
    {
        SettingDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const auto left = [&](const char *name) { return child<QWidget>(dialog, name)->x(); };
        const auto right = [&](const char *name) { return child<QWidget>(dialog, name)->geometry().right(); };
        QCOMPARE(left("comboBox_Orientation"), left("comboBox_PageSize"));
        QCOMPARE(left("lineEdit_Title"), left("comboBox_PageSize"));
        QCOMPARE(left("lineEdit_Password"), left("lineEdit_AuthUser"));
        QCOMPARE(left("lineEdit_Proxy"), left("lineEdit_AuthUser"));
        for (const char *name :
             {"comboBox_FontSize", "lineEdit_Title", "lineEdit_AuthUser", "lineEdit_Proxy"})
            QCOMPARE(right(name), right("comboBox_PageSize"));
    }

    void theBackgroundIsTheWindowsPictureAtTheDialogsSize()
    {
        const QPixmap picture(QStringLiteral(":/MyImage/Image/bg1.png"));
        if (picture.isNull())
            QSKIP("the picture is not compiled in");
        SettingDialog dialog;
        const QImage expected =
            picture.scaled(462, 404, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).toImage();
        QCOMPARE(dialog.palette().brush(QPalette::Window).texture().toImage(), expected);
        dialog.resize(600, 500);
        QCOMPARE(dialog.palette().brush(QPalette::Window).texture().size(), QSize(462, 404));
    }

    void textsAreTranslatedInItsOwnContext()
    {
        Bracketing translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        {
            const SettingDialog dialog;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("[Setting]"));
            QCOMPARE(child<QPushButton>(dialog, "pushButton_Cancel")->text(), QStringLiteral("[Cancle]"));
            QCOMPARE(items(dialog, "comboBox_PageSize").at(5), QStringLiteral("[A4 (210x297 mm)]"));
            QCOMPARE(items(dialog, "comboBox_Orientation").at(1), QStringLiteral("[Landscape]"));
            QCOMPARE(items(dialog, "comboBox_FontSize").at(0), QStringLiteral("[Default]"));
            QVERIFY(child<QTextEdit>(dialog, "textEdit")->toPlainText().startsWith(QLatin1Char('[')));
        }
        QCoreApplication::removeTranslator(&translator);
    }

    // Lists

    void listsShowTheirTexts()
    {
        const SettingDialog dialog;
        QCOMPARE(items(dialog, "comboBox_PageSize"), g_paperTexts);
        QCOMPARE(items(dialog, "comboBox_Orientation"), (QStringList{"Portrait", "Landscape"}));
        QCOMPARE(items(dialog, "comboBox_FontSize"), g_fontTexts);
    }

    void paperTextsBeginWithTheEnginesNames()
    {
        QCOMPARE(QByteArray(g_paperSizes.front().option), QByteArray());
        for (std::size_t i = 1; i < g_paperSizes.size(); ++i)
            QVERIFY2(QByteArray(g_paperSizes[i].text).startsWith(QByteArray(g_paperSizes[i].option) + " ("),
                     g_paperSizes[i].text);
    }

    // Loading

    void withoutAFileItShowsTheDefaults()
    {
        const SettingDialog dialog;
        expectDefaults(dialog);
        for (const auto &[key, name] : g_texts)
            QCOMPARE(child<QLineEdit>(dialog, name)->text(), QString());
        QVERIFY2(!QFile::exists(settingsFilePath()), "opening the dialog wrote the file");
    }

    void anUnreadableFileShowsTheDefaults()
    {
        QFile file(settingsFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x00\xff[[[\n=\x01PaperSiezeModel", 22));
        file.close();
        expectDefaults(SettingDialog());
    }

    void storedIndexLoads_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");
        const QByteArray paper = "PaperSiezeModel";
        const QByteArray paperList = "comboBox_PageSize";
        QTest::newRow("paper 0") << paper << paperList << "0" << 0;
        QTest::newRow("paper 5") << paper << paperList << "5" << 5;
        QTest::newRow("paper 30") << paper << paperList << "30" << 30;
        QTest::newRow("paper 31") << paper << paperList << "31" << 0;
        QTest::newRow("paper -1") << paper << paperList << "-1" << 0;
        QTest::newRow("paper word") << paper << paperList << "A4" << 0;
        QTest::newRow("paper hex") << paper << paperList << "0x5" << 0;
        QTest::newRow("paper empty") << paper << paperList << "" << 0;
        QTest::newRow("paper too large for int") << paper << paperList << "4294967301" << 0;
        const QByteArray orientation = "Orientation";
        const QByteArray orientationList = "comboBox_Orientation";
        QTest::newRow("orientation 0") << orientation << orientationList << "0" << 0;
        QTest::newRow("orientation 1") << orientation << orientationList << "1" << 1;
        QTest::newRow("orientation 2") << orientation << orientationList << "2" << 0;
        QTest::newRow("orientation -1") << orientation << orientationList << "-1" << 0;
        QTest::newRow("orientation word") << orientation << orientationList << "Landscape" << 0;
    }
    void storedIndexLoads()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, list);
        QFETCH(QString, value);
        store(key.constData(), value);
        const SettingDialog dialog;
        QTEST(child<QComboBox>(dialog, list.constData())->currentIndex(), "index");
    }

    void storedFontSizeLoads_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("count");
        QTest::newRow("absent") << QString() << "Default" << 15;
        QTest::newRow("Default") << "0"
                                 << "Default" << 15;
        QTest::newRow("listed") << "12"
                                << "12" << 15;
        QTest::newRow("listed with blanks") << " 12 "
                                            << "12" << 15;
        QTest::newRow("7 is added") << "7"
                                    << "7" << 16;
        QTest::newRow("5 is added") << "5"
                                    << "5" << 16;
        QTest::newRow("72") << "72"
                            << "72" << 15;
        QTest::newRow("71 is added") << "71"
                                     << "71" << 16;
        QTest::newRow("4") << "4"
                           << "Default" << 15;
        QTest::newRow("73") << "73"
                            << "Default" << 15;
        QTest::newRow("-9") << "-9"
                            << "Default" << 15;
        QTest::newRow("word") << "abc"
                              << "Default" << 15;
    }
    void storedFontSizeLoads()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(int, count);
        if (!value.isNull())
            store("FontSize", value);
        const SettingDialog dialog;
        const auto *list = child<QComboBox>(dialog, "comboBox_FontSize");
        QCOMPARE(list->currentText(), shown);
        QCOMPARE(list->itemText(list->currentIndex()), shown);
        QCOMPARE(list->count(), count);
        if (count > 15)
            QCOMPARE(list->currentIndex(), 15);
    }

    void loadingAgainAddsNoSecondEntry()
    {
        store("FontSize", QStringLiteral("8"));
        SettingDialog dialog;
        dialog.LoadInfo();
        QCOMPARE(items(dialog, "comboBox_FontSize"), g_fontTexts + QStringList{"8"});
    }

    void storedTextLoadsCutToAHundred_data()
    {
        QTest::addColumn<QByteArray>("name");
        for (const auto &[key, name] : g_texts)
            QTest::newRow(key) << QByteArray(name);
    }
    void storedTextLoadsCutToAHundred()
    {
        QFETCH(QByteArray, name);
        QString longText;
        for (int i = 0; i < 150; ++i)
            longText += QChar(u'a' + i % 26);
        store(QTest::currentDataTag(), longText);
        const SettingDialog dialog;
        QCOMPARE(child<QLineEdit>(dialog, name.constData())->text(), longText.left(100));
    }

    void onlyTheExactWordTrueChecks_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("checked");
        QTest::newRow("True") << "True" << true;
        QTest::newRow("true") << "true" << false;
        QTest::newRow("TRUE") << "TRUE" << false;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("True with a blank") << "True " << false;
    }
    void onlyTheExactWordTrueChecks()
    {
        QFETCH(QString, value);
        for (const auto &[key, name] : g_flags) {
            store(key, value);
            const SettingDialog dialog;
            QTEST(child<QCheckBox>(dialog, name)->isChecked(), "checked");
        }
    }

    // Saving

    void okWritesAllSixteenKeys()
    {
        for (const char *key : {"PaperWidth", "PaperHeight", "CopyNumber"})
            store(key, QStringLiteral("210"));
        SettingDialog dialog;
        QCOMPARE(showing(dialog, [&] { press(dialog, "pushButton_Ok"); }), int(QDialog::Accepted));
        const QSettings settings(settingsFilePath(), QSettings::IniFormat);
        QStringList keys = settings.allKeys();
        keys.sort();
        QCOMPARE(keys,
                 (QStringList{"SettingInfo/AuthUser", "SettingInfo/CopyNumber", "SettingInfo/DisableJs",
                              "SettingInfo/FontSize", "SettingInfo/Grayscale", "SettingInfo/LowQuality",
                              "SettingInfo/NoBackground", "SettingInfo/NoImages", "SettingInfo/NoWebLink",
                              "SettingInfo/Orientation", "SettingInfo/PaperHeight",
                              "SettingInfo/PaperSiezeModel", "SettingInfo/PaperWidth", "SettingInfo/Password",
                              "SettingInfo/Proxy", "SettingInfo/Title"}));
        for (const char *key :
             {"PaperWidth", "PaperHeight", "CopyNumber", "Title", "AuthUser", "Password", "Proxy"})
            QCOMPARE(stored(key), QString());
        for (const char *key : {"PaperSiezeModel", "Orientation", "FontSize"})
            QCOMPARE(stored(key), QStringLiteral("0"));
        for (const auto &[key, name] : g_flags)
            QCOMPARE(stored(key), QStringLiteral("False"));
    }

    void theFileHoldsPlainTexts()
    {
        SettingDialog dialog;
        child<QComboBox>(dialog, "comboBox_PageSize")->setCurrentIndex(5);
        child<QCheckBox>(dialog, "checkBox_Grayscale")->setChecked(true);
        dialog.SaveInfo();
        const QByteArray content = fileContent();
        QVERIFY(content.startsWith("[SettingInfo]"));
        for (const char *line : {"\nPaperSiezeModel=5\n", "\nGrayscale=True\n", "\nNoImages=False\n",
                                 "\nPaperWidth=\n", "\nCopyNumber=\n", "\nPassword=\n"})
            QVERIFY2(content.contains(line), content.constData());
    }

    void aNewFileIsTheOwnersAlone()
    {
        SettingDialog dialog;
        dialog.SaveInfo();
        constexpr QFile::Permissions others =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QVERIFY(QFile::exists(settingsFilePath()));
        QVERIFY(!(QFile::permissions(settingsFilePath()) & others));
    }

    void everyPaperComesBack()
    {
        for (int i = 0; i < g_paperTexts.size(); ++i) {
            SettingDialog dialog;
            child<QComboBox>(dialog, "comboBox_PageSize")->setCurrentIndex(i);
            dialog.OnButtonOk();
            QCOMPARE(stored("PaperSiezeModel"), QString::number(i));
            QCOMPARE(child<QComboBox>(SettingDialog(), "comboBox_PageSize")->currentText(),
                     g_paperTexts.at(i));
        }
    }

    void aListWithoutSelectionIsStoredAsIs()
    {
        SettingDialog dialog;
        child<QComboBox>(dialog, "comboBox_PageSize")->setCurrentIndex(-1);
        child<QComboBox>(dialog, "comboBox_Orientation")->setCurrentIndex(-1);
        dialog.SaveInfo();
        QCOMPARE(stored("PaperSiezeModel"), QString());
        QCOMPARE(stored("Orientation"), QStringLiteral("-1"));
    }

    void orientationsComeBack()
    {
        for (const int index : {1, 0}) {
            SettingDialog dialog;
            child<QComboBox>(dialog, "comboBox_Orientation")->setCurrentIndex(index);
            dialog.OnButtonOk();
            QCOMPARE(child<QComboBox>(SettingDialog(), "comboBox_Orientation")->currentIndex(), index);
        }
    }

    void listedFontSizesComeBack()
    {
        for (int i = 0; i < g_fontTexts.size(); ++i) {
            SettingDialog dialog;
            child<QComboBox>(dialog, "comboBox_FontSize")->setCurrentIndex(i);
            dialog.OnButtonOk();
            QCOMPARE(stored("FontSize"), i == 0 ? QStringLiteral("0") : g_fontTexts.at(i));
            QCOMPARE(child<QComboBox>(SettingDialog(), "comboBox_FontSize")->currentIndex(), i);
        }
    }

    void typedFontSizeComesBack_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("next");
        const QStringList listed = g_fontTexts;
        QTest::newRow("7") << "7"
                           << "7" << listed + QStringList{"7"};
        QTest::newRow("8") << "8"
                           << "8" << listed + QStringList{"8"};
        QTest::newRow("5") << "5"
                           << "5" << listed + QStringList{"5"};
        QTest::newRow("1, the beginning of listed ones") << "1"
                                                         << "0" << listed;
        QTest::newRow("72") << "72"
                            << "72" << listed;
        QTest::newRow("leading zero") << "012"
                                      << "12" << listed;
        QTest::newRow("4") << "4"
                           << "0" << listed;
        QTest::newRow("73") << "73"
                            << "0" << listed;
        QTest::newRow("100") << "100"
                             << "0" << listed;
        QTest::newRow("abc") << "abc"
                             << "0" << listed;
        QTest::newRow("empty") << ""
                               << "0" << listed;
        QTest::newRow("fraction") << "9.5"
                                  << "0" << listed;
    }
    void typedFontSizeComesBack()
    {
        QFETCH(QString, typed);
        QFETCH(QString, value);
        QFETCH(QStringList, next);
        SettingDialog dialog;
        QCOMPARE(showing(dialog,
                         [&] {
                             typeFontSize(dialog, typed);
                             press(dialog, "pushButton_Ok");
                         }),
                 int(QDialog::Accepted));
        QCOMPARE(stored("FontSize"), value);
        const SettingDialog later;
        QCOMPARE(items(later, "comboBox_FontSize"), next);
        QCOMPARE(child<QComboBox>(later, "comboBox_FontSize")->currentText(),
                 value == QLatin1String("0") ? QStringLiteral("Default") : value);
    }

    void textComesBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Report";
        QTest::newRow("blank") << " ";
        QTest::newRow("blanks around") << "  a  ";
        QTest::newRow("list and comment signs") << "a, b; c = \"d\" [e] #f";
        QTest::newRow("backslashes and percents") << "C:\\new\\%1 %2F";
        QTest::newRow("not Latin") << QStringLiteral("Отчёт – 報告 😀");
        QTest::newRow("like an INI value") << "@Invalid()";
        QTest::newRow("proxy") << "http://user:p@ss,word@proxy:8080";
        QTest::newRow("a hundred") << QString(100, QLatin1Char('x'));
    }
    void textComesBack()
    {
        QFETCH(QString, text);
        for (const auto &[key, name] : g_texts) {
            SettingDialog dialog;
            child<QLineEdit>(dialog, name)->setText(text);
            dialog.OnButtonOk();
            QCOMPARE(stored(key), text);
            QCOMPARE(child<QLineEdit>(SettingDialog(), name)->text(), text);
        }
    }

    void textsLongerThanAHundredAreStoredCut()
    {
        SettingDialog dialog;
        const QString typed(130, QLatin1Char('p'));
        showing(dialog, [&] {
            for (const auto &[key, name] : g_texts)
                QTest::keyClicks(child<QLineEdit>(dialog, name), typed);
            press(dialog, "pushButton_Ok");
        });
        QCOMPARE(child<QLineEdit>(dialog, "lineEdit_Title")->text().size(), 100);
        QCOMPARE(child<QLineEdit>(dialog, "lineEdit_AuthUser")->text().size(), 100);
        QCOMPARE(child<QLineEdit>(dialog, "lineEdit_Password")->text().size(), 130);
        QCOMPARE(child<QLineEdit>(dialog, "lineEdit_Proxy")->text().size(), 130);
        for (const auto &[key, name] : g_texts)
            QCOMPARE(stored(key), typed.left(100));
    }

    void everyFlagComesBackAlone()
    {
        for (const auto &[key, name] : g_flags) {
            QFile::remove(settingsFilePath());
            SettingDialog dialog;
            child<QCheckBox>(dialog, name)->setChecked(true);
            dialog.OnButtonOk();
            const SettingDialog later;
            for (const auto &[otherKey, otherName] : g_flags) {
                QCOMPARE(stored(otherKey),
                         otherKey == key ? QStringLiteral("True") : QStringLiteral("False"));
                QCOMPARE(child<QCheckBox>(later, otherName)->isChecked(), otherName == name);
            }
        }
    }

    void otherKeysSurviveOk()
    {
        store("OutputFolder", QStringLiteral("/a/out"));
        SettingDialog dialog;
        dialog.OnButtonOk();
        QCOMPARE(stored("OutputFolder"), QStringLiteral("/a/out"));
    }

    // One showing

    void resetKeepsPasswordAndProxy()
    {
        store("FontSize", QStringLiteral("7"));
        SettingDialog dialog;
        dialog.SaveInfo();
        const QByteArray before = fileContent();
        showing(dialog, [&] {
            fill(dialog);
            press(dialog, "pushButton_Reset");
            expectDefaults(dialog);
            QCOMPARE(child<QLineEdit>(dialog, "lineEdit_Password")->text(),
                     QStringLiteral("lineEdit_Password"));
            QCOMPARE(child<QLineEdit>(dialog, "lineEdit_Proxy")->text(), QStringLiteral("lineEdit_Proxy"));
            press(dialog, "pushButton_Cancel");
        });
        QCOMPARE(fileContent(), before);
    }

    void resetAndOkStoresTheDefaults()
    {
        SettingDialog dialog;
        fill(dialog);
        dialog.SaveInfo();
        showing(dialog, [&] {
            press(dialog, "pushButton_Reset");
            press(dialog, "pushButton_Ok");
        });
        QCOMPARE(stored("PaperSiezeModel"), QStringLiteral("0"));
        QCOMPARE(stored("AuthUser"), QString());
        QCOMPARE(stored("Password"), QStringLiteral("lineEdit_Password"));
    }

    void unsavedEditsAreShownAgain_data()
    {
        QTest::addColumn<QByteArray>("way");
        QTest::newRow("Cancle") << QByteArray("button");
        QTest::newRow("closing the window") << QByteArray("close");
        QTest::newRow("Escape") << QByteArray("escape");
        QTest::newRow("OnButtonCancel") << QByteArray("slot");
    }
    void unsavedEditsAreShownAgain()
    {
        QFETCH(QByteArray, way);
        SettingDialog dialog;
        dialog.SaveInfo();
        const QByteArray before = fileContent();
        const int result = showing(dialog, [&] {
            fill(dialog);
            typeFontSize(dialog, QStringLiteral("33"));
            if (way == "button")
                press(dialog, "pushButton_Cancel");
            else if (way == "close")
                dialog.close();
            else if (way == "escape")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.OnButtonCancel();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(fileContent(), before);
        bool shown = false;
        showing(dialog, [&] {
            shown = child<QComboBox>(dialog, "comboBox_PageSize")->currentIndex() == 5 &&
                    child<QComboBox>(dialog, "comboBox_FontSize")->currentText() == QLatin1String("33") &&
                    child<QLineEdit>(dialog, "lineEdit_Title")->text() == QLatin1String("lineEdit_Title") &&
                    child<QCheckBox>(dialog, "checkBox_LowQuality")->isChecked();
            press(dialog, "pushButton_Ok");
        });
        QVERIFY(shown);
        QCOMPARE(stored("FontSize"), QStringLiteral("33"));
    }

    void theFileIsReadAtConstructionOnly()
    {
        SettingDialog dialog;
        store("Title", QStringLiteral("later"));
        showing(dialog, [&] { press(dialog, "pushButton_Cancel"); });
        QCOMPARE(child<QLineEdit>(dialog, "lineEdit_Title")->text(), QString());
    }

    void enterMeansOk()
    {
        SettingDialog dialog;
        QCOMPARE(showing(dialog,
                         [&] {
                             QTest::keyClicks(child<QLineEdit>(dialog, "lineEdit_Title"),
                                              QStringLiteral("t"));
                             QTest::keyClick(child<QLineEdit>(dialog, "lineEdit_Title"), Qt::Key_Return);
                         }),
                 int(QDialog::Accepted));
        QCOMPARE(stored("Title"), QStringLiteral("t"));
    }

    void tabFollowsTheEye()
    {
        SettingDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QStringList order;
        for (int i = 0; i < 16; ++i) {
            QWidget *focus = dialog.focusWidget();
            order.append(focus->objectName());
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(order,
                 (QStringList{"comboBox_PageSize", "comboBox_Orientation", "comboBox_FontSize",
                              "lineEdit_Title", "lineEdit_AuthUser", "lineEdit_Password", "lineEdit_Proxy",
                              "checkBox_NoWebLink", "checkBox_Grayscale", "checkBox_DisJs",
                              "checkBox_NotLoadImages", "checkBox_LowQuality", "checkBox_NoBackground",
                              "pushButton_Reset", "pushButton_Cancel", "pushButton_Ok"}));
    }

    void everyShowingBeginsWithTheFirstControl()
    {
        SettingDialog dialog;
        for (int time = 0; time < 2; ++time) {
            const QWidget *focus = nullptr;
            showing(dialog, [&] {
                focus = dialog.focusWidget();
                child<QPushButton>(dialog, "pushButton_Ok")->setFocus();
                press(dialog, "pushButton_Ok");
            });
            QCOMPARE(focus, child<QComboBox>(dialog, "comboBox_PageSize"));
        }
    }

    // The event filter, which nobody installs

    void noEventShowsABox()
    {
        SettingDialog dialog;
        showing(dialog, [&] {
            child<QComboBox>(dialog, "comboBox_FontSize")->setFocus();
            child<QLineEdit>(dialog, "lineEdit_Title")->setFocus();
            QVERIFY(dialog.findChildren<QMessageBox *>().isEmpty());
            press(dialog, "pushButton_Ok");
        });
    }

    void eventFilterAnnouncesAnEvent_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("fontSize");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("any") << int(QEvent::Enter) << true << QStringList{"event"};
        QTest::newRow("focus lost elsewhere") << 9 << false << QStringList{"event", "focueout"};
        QTest::newRow("focus lost at the font size")
            << 9 << true << QStringList{"event", "focueout", "kill focusout"};
    }
    void eventFilterAnnouncesAnEvent()
    {
        QFETCH(int, type);
        QFETCH(bool, fontSize);
        QFETCH(QStringList, texts);
        SettingDialog dialog;
        QStringList seen;
        QTimer answer;
        connect(&answer, &QTimer::timeout, &answer, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen.append(box->windowTitle() == QLatin1String("ee") &&
                                box->standardButtons() == QMessageBox::Yes
                            ? box->text()
                            : QStringLiteral("another box"));
            box->button(QMessageBox::Yes)->click();
        });
        answer.start(1);
        QEvent event(static_cast<QEvent::Type>(type));
        QObject *watched = fontSize ? child<QObject>(dialog, "comboBox_FontSize") : &dialog;
        QVERIFY(!dialog.eventFilter(watched, &event));
        QCOMPARE(seen, texts);
    }

private:
    static void fill(SettingDialog &dialog)
    {
        child<QComboBox>(dialog, "comboBox_PageSize")->setCurrentIndex(5);
        child<QComboBox>(dialog, "comboBox_Orientation")->setCurrentIndex(1);
        child<QComboBox>(dialog, "comboBox_FontSize")->setCurrentIndex(3);
        for (const auto &[key, name] : g_texts)
            child<QLineEdit>(dialog, name)->setText(QLatin1String(name));
        for (const auto &[key, name] : g_flags)
            child<QCheckBox>(dialog, name)->setChecked(true);
    }

    static void expectDefaults(const SettingDialog &dialog)
    {
        QCOMPARE(child<QComboBox>(dialog, "comboBox_PageSize")->currentText(), QStringLiteral("Default"));
        QCOMPARE(child<QComboBox>(dialog, "comboBox_Orientation")->currentText(), QStringLiteral("Portrait"));
        QCOMPARE(child<QComboBox>(dialog, "comboBox_FontSize")->currentText(), QStringLiteral("Default"));
        QCOMPARE(items(dialog, "comboBox_FontSize"), g_fontTexts);
        QCOMPARE(child<QLineEdit>(dialog, "lineEdit_Title")->text(), QString());
        QCOMPARE(child<QLineEdit>(dialog, "lineEdit_AuthUser")->text(), QString());
        for (const auto &[key, name] : g_flags)
            QVERIFY2(!child<QCheckBox>(dialog, name)->isChecked(), name);
    }
};

QTEST_MAIN(TestSettingDialog)
#include "tst_settingdialog.moc"
