#include "app/app_info.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace tally;

// What the program says about itself: its command line, run as a user runs it, and its icon.
class ProgramInfoTest : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        const QString version = QStringLiteral("Tallyvane " EXPECTED_VERSION "\n");
        const QString usage = QStringLiteral("Usage: tallyvane [--help | --version]\n");
        QTest::addRow("version") << QStringList {"--version"} << 0 << version << QString();
        QTest::addRow("version, short") << QStringList {"-v"} << 0 << version << QString();
        QTest::addRow("help") << QStringList {"--help"} << 0 << usage << QString();
        QTest::addRow("help, short") << QStringList {"-h"} << 0 << usage << QString();
        QTest::addRow("help wins over version") << QStringList {"--version", "--help"} << 0 << usage << QString();
        QTest::addRow("unknown option") << QStringList {"--frobnicate"} << 2 << QString()
                                        << QStringLiteral(
                                               "tallyvane: unknown option '--frobnicate' (try 'tallyvane --help')\n");
        // Qt's own options are not read either: no argument changes what the program does.
        QTest::addRow("Qt's option") << QStringList {"-platform", "offscreen"} << 2 << QString()
                                     << QStringLiteral(
                                            "tallyvane: unknown option '-platform' (try 'tallyvane --help')\n");
        QTest::addRow("a file") << QStringList {"Projects.json"} << 2 << QString()
                                << QStringLiteral(
                                       "tallyvane: unexpected argument 'Projects.json' (try 'tallyvane --help')\n");
        QTest::addRow("unknown after version")
            << QStringList {"--version", "--verbose"} << 2 << QString()
            << QStringLiteral("tallyvane: unknown option '--verbose' (try 'tallyvane --help')\n");
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, error);
        // No display at all: answering the command line must not need one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QLatin1String(name));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TALLYVANE_PROGRAM), arguments);
        QVERIFY2(program.waitForFinished(60000), "the program did not end");
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        QCOMPARE(err, error);
        if (output.startsWith(QLatin1String("Usage:"))) {
            QVERIFY2(out.startsWith(output), qPrintable(out));
            QVERIFY(out.contains(QLatin1String("--help")) && out.contains(QLatin1String("--version")));
        } else {
            QCOMPARE(out, output);
        }
    }

    // The manual page is written from --help: the help's option line
    //   -h, --help     show this help and exit
    // is the page's entry ".BR \-h ", " \-\-help" followed by "Show this help and exit.".
    void manualPageHasEveryOption()
    {
        QFile file(QStringLiteral(TALLYVANE_TEST_DATA "/../../packaging/tallyvane.1.in"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QString page = QString::fromUtf8(file.readAll());
        const QString help = AnswerCommandLine({QStringLiteral("--help")}).output;
        const QRegularExpression optionLine(QStringLiteral("^  (-\\S+(?:, -\\S+)*)  +(\\S.*)$"),
                                            QRegularExpression::MultilineOption);
        int options = 0;
        for (const QRegularExpressionMatch &match : optionLine.globalMatch(help)) {
            ++options;
            QStringList names = match.captured(1).split(QStringLiteral(", "));
            for (QString &name : names)
                name.replace(QLatin1Char('-'), QStringLiteral("\\-"));
            QString description = match.captured(2);
            description[0] = description.at(0).toUpper();
            const QString entry
                = QStringLiteral(".TP\n.BR %1\n%2.\n").arg(names.join(QStringLiteral(" \", \" ")), description);
            QVERIFY2(page.contains(entry), qPrintable(entry));
        }
        QVERIFY2(options > 0, qPrintable(help));
    }

    // The icon is compiled into the program; a resource that is not linked in leaves the
    // window without one and no error anywhere.
    void iconHasEverySize()
    {
        const QIcon icon = ProgramIcon();
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QImage image = icon.pixmap(QSize(size, size)).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            // Transparent around the sheet, opaque on it.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
        }
    }
};

TV_TEST_MAIN(ProgramInfoTest)
#include "tst_program_info.moc"
