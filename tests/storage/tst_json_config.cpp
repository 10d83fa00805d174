#include "storage/json_config.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace tally;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Lines joined with CR LF, without a final line break, as every file is written.
QByteArray crlf(const QByteArray &text)
{
    QByteArray out = text;
    out.replace("\n", "\r\n");
    return out;
}

} // namespace

class JsonConfigTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void fiveLineExample()
    {
        const QString path = file("five.json");
        TJSONConfig store;
        store.setFilename(path);
        store.setFormatted(true);
        QVERIFY(!store.modified());
        store.WriteText("7/date", "x");
        QVERIFY(store.modified());
        store.Flush();
        QVERIFY(!store.modified());
        QCOMPARE(readAll(path), QByteArray("{\r\n  \"7\" : {\r\n    \"date\" : \"x\"\r\n  }\r\n}"));
    }

    void layoutOfEveryKind()
    {
        const QString path = file("kinds.json");
        TJSONConfig store;
        store.setFilename(path);
        store.setFormatted(true);
        store.WriteInteger("invoice_number", -12);
        store.WriteText("/User/AgreesToTerms/", "old");
        store.WriteBoolean("User/AgreesToTerms", true);
        store.WriteTextList("printer//list", {"a", "b"});
        store.WriteBoolean("flag", false);
        store.Flush();
        QCOMPARE(readAll(path),
                 crlf("{\n"
                      "  \"invoice_number\" : -12,\n"
                      "  \"User\" : {\n"
                      "    \"AgreesToTerms\" : true\n"
                      "  },\n"
                      "  \"printer\" : {\n"
                      "    \"list\" : [\n"
                      "      \"a\",\n"
                      "      \"b\"\n"
                      "    ]\n"
                      "  },\n"
                      "  \"flag\" : false\n"
                      "}"));
    }

    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::addRow("date") << QString("1/25/2020") << QByteArray("\"1\\/25\\/2020\"");
        QTest::addRow("tab and code 1") << QString("a\tb") + QChar(1) << QByteArray("\"a\\tb\\u0001\"");
        QTest::addRow("escape char") << QString(QChar(27)) << QByteArray("\"\\u001B\"");
        QTest::addRow("quotes, backslash, breaks") << QString("\"\\\b\f\n\r") << QByteArray("\"\\\"\\\\\\b\\f\\n\\r\"");
        QTest::addRow("non-ASCII raw") << QString::fromUtf8("é€😀") << QByteArray("\"é€😀\"");
        QTest::addRow("DEL raw") << QString(QChar(127)) << QByteArray("\"\x7F\"");
    }
    void escapes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        const QString path = file("escapes.json");
        QFile::remove(path);
        {
            TJSONConfig store;
            store.setFilename(path);
            store.setFormatted(true);
            store.WriteText("t", text);
            store.Flush();
        }
        QCOMPARE(readAll(path), "{\r\n  \"t\" : " + written + "\r\n}");
        TJSONConfig again;
        again.setFilename(path);
        QCOMPARE(again.ReadText("t", "default"), text);
    }

    void readerDialect()
    {
        const QString path = file("dialect.json");
        writeAll(path,
                 "\xEF\xBB\xBF// leading comment\n"
                 "{ /* block\n comment */ 'single' : 'it\\'s \"q\"',\n"
                 "  \"u\": \"\\u00e9\\u20AC\\ud83d\\ude00\\/\\'\",\n"
                 "  \"lone\": \"\\ud800x\",\n"
                 "  \"n\": 1.5e2, \"neg\": -7, \"t\": true, \"nil\": null,\n"
                 "  \"list\": ['a', 2, false, null, [1], {\"x\":1}, \"z\"],\n"
                 "  \"obj\": {\"k\": \"v\", \"n\": 3, \"o\": {}, \"b\": true},\n"
                 "  \"lines\": \"one\\r\\ntwo\\nthree\\rfour\\r\\n\"\n"
                 "} // trailing\n");
        TJSONConfig store;
        store.setFilename(path);
        QCOMPARE(store.ReadText("single", "d"), QString("it's \"q\""));
        QCOMPARE(store.ReadText("u", "d"), QString::fromUtf8("é€😀/'"));
        QCOMPARE(store.ReadText("lone", "d"), QString::fromUtf8("\xEF\xBF\xBDx"));
        QCOMPARE(store.ReadText("n", "d"), QString("1.5e2"));
        QCOMPARE(store.ReadInteger("n", 0), 150);
        QCOMPARE(store.ReadInteger("neg", 0), -7);
        QCOMPARE(store.ReadBoolean("t", false), true);
        QCOMPARE(store.ReadText("t", "d"), QString("true"));
        QCOMPARE(store.ReadText("nil", "d"), QString("d"));
        QCOMPARE(store.ReadText("obj", "d"), QString("d"));
        QCOMPARE(store.ReadText("obj/k", "d"), QString("v"));
        QCOMPARE(store.ReadText("list/a", "d"), QString("d"));

        QStringList list {"stale"};
        QVERIFY(store.ReadTextList("list", list, "Items"));
        QCOMPARE(list, QStringList({"a", "2", "false", "z"}));
        QVERIFY(store.ReadTextList("obj", list, "Items"));
        QCOMPARE(list, QStringList({"k=v", "n=3", "b=true"}));
        QVERIFY(store.ReadTextList("lines", list, "Items"));
        QCOMPARE(list, QStringList({"one", "two", "three", "four"}));
        QVERIFY(!store.ReadTextList("missing", list, "Items"));
        QCOMPARE(list, QStringList({"Items"}));
        QVERIFY(!store.ReadTextList("missing", list, ""));
        QCOMPARE(list, QStringList());

        QStringList names {"kept"};
        store.ObjectMemberNames("/", names);
        QCOMPARE(names, QStringList({"kept", "obj"}));
        names.clear();
        store.ObjectMemberNames("obj", names);
        QCOMPARE(names, QStringList({"o"}));
    }

    // Hand-edited kinds read sensibly and never fail.
    void otherKinds_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("boolean");
        QTest::addRow("numeric string") << QByteArray("\" 42 \"") << QString(" 42 ") << 42 << true;
        QTest::addRow("true string") << QByteArray("\"TRUE\"") << QString("TRUE") << -1 << true;
        QTest::addRow("whole float") << QByteArray("12.0") << QString("12.0") << 12 << true;
        QTest::addRow("fraction") << QByteArray("2.5") << QString("2.5") << -1 << true;
        QTest::addRow("zero") << QByteArray("0") << QString("0") << 0 << false;
        QTest::addRow("above int") << QByteArray("2147483648") << QString("2147483648") << -1 << true;
        QTest::addRow("huge") << QByteArray("1e400") << QString("1e400") << -1 << true;
        QTest::addRow("false") << QByteArray("false") << QString("false") << -1 << false;
        QTest::addRow("array") << QByteArray("[\"a\"]") << QString("d") << -1 << true;
        QTest::addRow("null") << QByteArray("null") << QString("d") << -1 << true;
    }
    void otherKinds()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        const QString path = file("kinds-read.json");
        writeAll(path, "{\"v\": " + value + "}");
        TJSONConfig store;
        store.setFilename(path);
        QCOMPARE(store.ReadText("v", "d"), text);
        QCOMPARE(store.ReadInteger("v", -1), integer);
        QCOMPARE(store.ReadBoolean("v", true), boolean);
    }
};

TV_TEST_MAIN(JsonConfigTest)
#include "tst_json_config.moc"
