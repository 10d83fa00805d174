/*
 * Tests the JSON store from its public calls down to the loaded document beneath it. Most tests
 * write a file, load it with setFilename, read or change values by slash-separated paths, call
 * Flush and compare the bytes that result. Errors arrive as StoreError, and a helper turns them
 * into text that can be compared. Further tests walk the document directly, compare what a load
 * watcher hears with such a walk, and load files that other programs change, that are pipes or
 * that report no size.
 */
#include "storage/json_config.h"
#include "storage/json_document.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <clocale>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace tally;
using test::crlf;

namespace {

// Gives the message of a StoreError and an empty string when nothing was thrown, so comparing with
// QString() asserts success. Exceptions of other types pass through.
QString failureOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const StoreError &e) {
        return e.message();
    }
    return QString();
}

// The file is read inside setFilename, so making a store and naming the file is enough to meet
// every load error.
QString loadFailure(const QString &path)
{
    return failureOf([&] {
        TJSONConfig store;
        store.setFilename(path);
    });
}

// Switches the C library's locale for as long as it lives.
class CLocale
{
public:
    // Passing nullptr asks for the current locale without changing it. The answer is copied into a
    // string, because a later setlocale call may overwrite the buffer it points to.
    explicit CLocale(const char *name) : m_before(std::setlocale(LC_ALL, nullptr))
    {
        // setlocale gives null for a locale that is not installed and then leaves the current one
        // in place; switched() lets the test skip in that case.
        m_switched = std::setlocale(LC_ALL, name) != nullptr;
    }
    // The locale belongs to the whole process, so it is put back even when a failed check or a
    // skip leaves the test early.
    ~CLocale() { std::setlocale(LC_ALL, m_before.c_str()); }
    bool switched() const { return m_switched; }

private:
    std::string m_before;
    bool m_switched = false;
};

// What a load shows a watcher that asks for the values inside every member of an object
// member, one line a value in the order it hears of them: the value's place (names, or # and
// the position in a list), kind, nesting depth and text as the file has it, and the text a
// reader decodes from a scalar.
class RecordingWatcher : public json::LoadWatcher
{
public:
    // Keeps a reference to the document being loaded, which must outlive the watcher and be the
    // same one the load fills.
    explicit RecordingWatcher(const JsonDocument &doc) : m_doc(doc) { }

    QStringList seen;

    // The name is remembered because later calls hand over only the inner node, not the member
    // around it.
    void memberStarts(const json::Node &member) override
    {
        m_outer = NameOf(m_doc, member);
        seen << "start " + m_outer;
    }
    // Called once the member has been read to its end, so this line follows those of the values
    // inside it.
    void innerMember(const json::Node &member) override
    {
        seen << Describe(m_doc, m_outer + "/" + NameOf(m_doc, member), member);
    }
    // Asks for the values of every member, and resets both counters so that positions start at #0
    // in each one.
    bool wantsInnerValues(const json::Node &member) override
    {
        m_member = m_outer + "/" + NameOf(m_doc, member);
        m_memberKind = member.kind;
        m_child = 0;
        m_entry = 0;
        return true;
    }
    void innerValue(const json::Node &value, const json::Node *within) override
    {
        // Without "within", the value is a direct child of the member. With it, the value is an
        // entry of a child that is still open. For a list item_column with two entries the order
        // is item_column/#0, item_column/#1, item_column, so m_child may move on only when the
        // child itself is heard.
        const QString child = m_member + "/" + Place(m_doc, m_memberKind, value, m_child);
        if (!within) {
            seen << Describe(m_doc, child, value);
            ++m_child;
            m_entry = 0;
            return;
        }
        // The child an entry sits in, as far as it has been read.
        const QString of = m_member + "/" + Place(m_doc, m_memberKind, *within, m_child);
        // The open container has no final length yet, so only its kind and its opening character
        // are recorded. That is enough to show that the right node was passed.
        seen << Describe(m_doc, of + "/" + Place(m_doc, within->kind, value, m_entry++), value)
                + QStringLiteral(" in %1 %2").arg(static_cast<int>(within->kind)).arg(m_doc.source()[within->valOff]);
    }

    static QString NameOf(const JsonDocument &doc, const json::Node &node)
    {
        return QString::fromStdString(doc.name(node));
    }
    // Members of an object are known by their names; entries of a list have none and get their
    // position, such as #2.
    static QString Place(const JsonDocument &doc, json::Kind container, const json::Node &node, int index)
    {
        return container == json::Kind::Object ? NameOf(doc, node) : "#" + QString::number(index);
    }
    static QString Describe(const JsonDocument &doc, const QString &place, const json::Node &node)
    {
        QString line = QStringLiteral("%1 %2 %3 <%4>")
                           .arg(place)
                           .arg(static_cast<int>(node.kind))
                           .arg(node.depth)
                           .arg(QString::fromUtf8(doc.source().substr(node.valOff, node.valLen)));
        // Values that scalarText refuses get no " = " part, which keeps an empty string, shown as
        // " = " with nothing behind it, apart from a container.
        std::string text;
        if (doc.scalarText(node, text))
            line += " = " + QString::fromStdString(text);
        return line;
    }

private:
    const JsonDocument &m_doc;
    QString m_outer;
    QString m_member;
    json::Kind m_memberKind = json::Kind::Null;
    // Position of the direct child being read; it goes up when that child ends.
    int m_child = 0;
    // Position within the open child, back to 0 for the next one.
    int m_entry = 0;
};

// The same lines from a document loaded without a watcher, walked node by node.
QStringList WalkedAsAWatcherHearsIt(JsonDocument &doc)
{
    using Node = json::Node;
    using W = RecordingWatcher;
    QStringList lines;
    // Siblings are linked by index, and a negative index ends the chain.
    for (int m = doc.firstChild(JsonDocument::Root); m >= 0; m = doc.next(m)) {
        const QString outer = W::NameOf(doc, doc.nodeAt(m));
        lines << "start " + outer;
        // The watcher gets no inner calls for a top-level member that is not an object, so such a
        // member adds only its start line.
        if (doc.kind(m) != json::Kind::Object)
            continue;
        doc.visitChildren(m, [&](const Node &member) {
            const QString place = outer + "/" + W::NameOf(doc, member);
            int child = 0;
            doc.visitChildren(member, [&](const Node &value) {
                // The position is taken before the entries are visited, so all of them share their
                // parent's place.
                const QString at = place + "/" + W::Place(doc, member.kind, value, child++);
                int entry = 0;
                doc.visitChildren(value, [&](const Node &inside) {
                    lines << W::Describe(doc, at + "/" + W::Place(doc, value.kind, inside, entry++), inside)
                            + QStringLiteral(" in %1 %2")
                                  .arg(static_cast<int>(value.kind))
                                  .arg(doc.source()[value.valOff]);
                    // Returning true asks the visit to go on to the next child.
                    return true;
                });
                // Added after the entries to match the load, where a container is complete only at
                // its closing bracket. The member's own line below follows its children for the
                // same reason.
                lines << W::Describe(doc, at, value);
                return true;
            });
            lines << W::Describe(doc, place, member);
            return true;
        });
    }
    return lines;
}

} // namespace

class JsonConfigTest : public QObject
{
    Q_OBJECT
private:
    // One folder serves all tests and nothing clears it between them. Tests therefore use file
    // names of their own, and those that need no file at the start of a row remove it first.
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // The written layout has CRLF line breaks, two spaces for each level and no break after the
    // last brace. A write marks the store as modified, and Flush clears the mark.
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
        QCOMPARE(test::ReadFileBytes(path), QByteArray("{\r\n  \"7\" : {\r\n    \"date\" : \"x\"\r\n  }\r\n}"));
    }

    void layoutOfEveryKind()
    {
        const QString path = file("kinds.json");
        TJSONConfig store;
        store.setFilename(path);
        store.setFormatted(true);
        store.WriteInteger("invoice_number", -12);
        // Slashes at either end of a path, and doubled ones as in "printer//list", are ignored.
        // This write and the next one therefore reach the same member, and the boolean takes the
        // place of the text.
        store.WriteText("/User/AgreesToTerms/", "old");
        store.WriteBoolean("User/AgreesToTerms", true);
        store.WriteTextList("printer//list", {"a", "b"});
        store.WriteBoolean("flag", false);
        store.Flush();
        QCOMPARE(test::ReadFileBytes(path),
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

    // Each row pairs a text with the exact bytes the writer gives it, quotes included.
    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        // The writer escapes the slash too, though JSON does not ask for it.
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
        // Naming a file that does not exist is no error: the store starts out empty.
        QFile::remove(path);
        {
            TJSONConfig store;
            store.setFilename(path);
            store.setFormatted(true);
            store.WriteText("t", text);
            store.Flush();
        }
        QCOMPARE(test::ReadFileBytes(path), "{\r\n  \"t\" : " + written + "\r\n}");
        // A second store shows that the reader undoes each escape the writer makes.
        TJSONConfig again;
        again.setFilename(path);
        QCOMPARE(again.ReadText("t", "default"), text);
    }

    // One file gathers what the reader takes beyond strict JSON: a byte order mark, both kinds of
    // comments, single quotes and the escape \'.
    void readerDialect()
    {
        const QString path = file("dialect.json");
        QVERIFY(test::WriteFileBytes(path,
                                     "\xEF\xBB\xBF// leading comment\n"
                                     "{ /* block\n comment */ 'single' : 'it\\'s \"q\"',\n"
                                     "  \"u\": \"\\u00e9\\u20AC\\ud83d\\ude00\\/\\'\",\n"
                                     "  \"lone\": \"\\ud800x\",\n"
                                     "  \"n\": 1.5e2, \"neg\": -7, \"t\": true, \"nil\": null,\n"
                                     "  \"list\": ['a', 2, false, null, [1], {\"x\":1}, \"z\"],\n"
                                     "  \"obj\": {\"k\": \"v\", \"n\": 3, \"o\": {}, \"b\": true},\n"
                                     "  \"lines\": \"one\\r\\ntwo\\nthree\\rfour\\r\\n\"\n"
                                     "} // trailing\n"));
        TJSONConfig store;
        store.setFilename(path);
        QCOMPARE(store.ReadText("single", "d"), QString("it's \"q\""));
        QCOMPARE(store.ReadText("u", "d"), QString::fromUtf8("é€😀/'"));
        // Half of a surrogate pair stands for no character. It reads as U+FFFD, and the text
        // behind it is kept.
        QCOMPARE(store.ReadText("lone", "d"), QString::fromUtf8("\xEF\xBF\xBDx"));
        // As text a number keeps the characters of the file, while ReadInteger works out its
        // value: 1.5e2 gives 150.
        QCOMPARE(store.ReadText("n", "d"), QString("1.5e2"));
        QCOMPARE(store.ReadInteger("n", 0), 150);
        QCOMPARE(store.ReadInteger("neg", 0), -7);
        QCOMPARE(store.ReadBoolean("t", false), true);
        QCOMPARE(store.ReadText("t", "d"), QString("true"));
        // Null and containers have no text, so the default is returned. So it is for a path that
        // leads through a list, as in "list/a".
        QCOMPARE(store.ReadText("nil", "d"), QString("d"));
        QCOMPARE(store.ReadText("obj", "d"), QString("d"));
        QCOMPARE(store.ReadText("obj/k", "d"), QString("v"));
        QCOMPARE(store.ReadText("list/a", "d"), QString("d"));

        // The old content shows that ReadTextList replaces the list and does not add to it.
        QStringList list {"stale"};
        QVERIFY(store.ReadTextList("list", list, "Items"));
        // Null, the inner list and the inner object are left out; the other scalars come as text
        // in file order.
        QCOMPARE(list, QStringList({"a", "2", "false", "z"}));
        QVERIFY(store.ReadTextList("obj", list, "Items"));
        // An object reads as name=value lines, again without the members that are containers.
        QCOMPARE(list, QStringList({"k=v", "n=3", "b=true"}));
        QVERIFY(store.ReadTextList("lines", list, "Items"));
        // Text is split at CRLF, LF and a lone CR alike. The break at the very end opens no empty
        // fifth line.
        QCOMPARE(list, QStringList({"one", "two", "three", "four"}));
        // A missing member gives false and fills the list from the default text; an empty default
        // leaves the list empty.
        QVERIFY(!store.ReadTextList("missing", list, "Items"));
        QCOMPARE(list, QStringList({"Items"}));
        QVERIFY(!store.ReadTextList("missing", list, ""));
        QCOMPARE(list, QStringList());

        // ObjectMemberNames adds to the list it is given, and names only those members that are
        // objects themselves.
        QStringList names {"kept"};
        store.ObjectMemberNames("/", names);
        QCOMPARE(names, QStringList({"kept", "obj"}));
        names.clear();
        store.ObjectMemberNames("obj", names);
        QCOMPARE(names, QStringList({"o"}));
    }

    // Numbers written by hand read the same in a locale with a decimal comma.
    void numbersReadTheSameInEveryLocale_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("boolean");
        QTest::addRow("whole with a point") << QByteArray("12.0") << 12 << true;
        // Not a whole number, so ReadInteger falls back to its default of -1. As a boolean
        // anything but zero is true.
        QTest::addRow("half") << QByteArray("0.5") << -1 << true;
        QTest::addRow("exponent") << QByteArray("1e2") << 100 << true;
        QTest::addRow("point and exponent") << QByteArray("2.5E1") << 25 << true;
        QTest::addRow("zero with a point") << QByteArray("-0.0") << 0 << false;
        // Quoted digits read as the integer 7, while ReadBoolean, whose default is false in this
        // test, gives false.
        QTest::addRow("text with a point") << QByteArray("\"7.0\"") << 7 << false;
    }
    void numbersReadTheSameInEveryLocale()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        const QString path = file("locale.json");
        QVERIFY(test::WriteFileBytes(path, "{\"v\" : " + value + "}"));
        // A failed QCOMPARE leaves only the lambda, which is why currentTestFailed is asked after
        // the first call.
        const auto check = [&] {
            TJSONConfig store;
            store.setFilename(path);
            QCOMPARE(store.ReadInteger("v", -1), integer);
            QCOMPARE(store.ReadBoolean("v", false), boolean);
        };
        check();
        if (QTest::currentTestFailed())
            return;
        CLocale german("de_DE.UTF-8");
        // German writes a decimal comma, so parsing that follows the C locale would stop at the
        // point in 12.0 or 2.5E1.
        if (!german.switched())
            QSKIP("the de_DE.UTF-8 locale is not installed (scripts/install-deps --tests makes it)");
        check();
    }

    // A path deeper than the reader takes is refused before anything changes: the store never
    // writes a file that it cannot read back.
    void writesNoDeeperThanTheReaderTakes_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("list");
        QTest::addColumn<bool>("refused");
        // The limit of 512 levels counts the root object. A path of 512 names makes 511 objects
        // below the root and ends in a text, which is exactly 512 levels.
        QTest::addRow("text under 511 objects") << 512 << false << false;
        QTest::addRow("text under 512 objects") << 513 << false << true;
        // A list is a level of its own: the root, 510 objects and the list make 512, so a list has
        // room for one name fewer than a text.
        QTest::addRow("list under 510 objects") << 511 << true << false;
        QTest::addRow("list under 511 objects") << 512 << true << true;
        QTest::addRow("far too deep") << 5000 << false << true;
    }
    void writesNoDeeperThanTheReaderTakes()
    {
        QFETCH(int, depth);
        QFETCH(bool, list);
        QFETCH(bool, refused);
        const QString path = file("deep-write.json");
        const QByteArray before = "{\r\n  \"kept\" : 1\r\n}";
        QVERIFY(test::WriteFileBytes(path, before));
        QStringList names;
        // The names repeat every ten levels. That causes no clash, as each one sits alone in its
        // own object.
        for (int i = 0; i < depth; ++i)
            names << QString::number(i % 10);
        const QString deepPath = names.join('/');
        TJSONConfig store;
        store.setFilename(path);
        store.setFormatted(true);
        const QString failure = failureOf([&] {
            if (list)
                store.WriteTextList(deepPath, {"x"});
            else
                store.WriteText(deepPath, "x");
        });
        if (refused) {
            QCOMPARE(failure, QString("Unable to write to \"%1\": nesting deeper than 512 levels.").arg(path));
            // The refused write leaves the store unmodified, so the Flush that follows has nothing
            // to write and the file keeps its bytes.
            QVERIFY(!store.modified());
            store.Flush();
            QCOMPARE(test::ReadFileBytes(path), before);
            // Nothing of the refused path was made on the way.
            store.WriteInteger("kept", 2);
            store.Flush();
            QCOMPARE(test::ReadFileBytes(path), QByteArray("{\r\n  \"kept\" : 2\r\n}"));
            return;
        }
        QCOMPARE(failure, QString());
        store.Flush();
        TJSONConfig again;
        QCOMPARE(failureOf([&] { again.setFilename(path); }), QString());
        QStringList read;
        // ReadTextList takes a plain text as a list of one line, so the same check serves the rows
        // with and without a list.
        QVERIFY(again.ReadTextList(deepPath, read, ""));
        QCOMPARE(read, QStringList {"x"});
        QCOMPARE(again.ReadInteger("kept", 0), 1);
    }

    // Hand-edited kinds read sensibly and never fail.
    void otherKinds_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("boolean");
        // Spaces around the digits do not keep a string from reading as an integer, and the text
        // comes back with them.
        QTest::addRow("numeric string") << QByteArray("\" 42 \"") << QString(" 42 ") << 42 << true;
        QTest::addRow("true string") << QByteArray("\"TRUE\"") << QString("TRUE") << -1 << true;
        QTest::addRow("whole float") << QByteArray("12.0") << QString("12.0") << 12 << true;
        QTest::addRow("fraction") << QByteArray("2.5") << QString("2.5") << -1 << true;
        QTest::addRow("zero") << QByteArray("0") << QString("0") << 0 << false;
        // One more than the largest 32-bit int, 2147483647, so the default is given in place of a
        // wrapped value.
        QTest::addRow("above int") << QByteArray("2147483648") << QString("2147483648") << -1 << true;
        // Beyond the range of a double as well; the text is still what the file has.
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
        QVERIFY(test::WriteFileBytes(path, "{\"v\": " + value + "}"));
        TJSONConfig store;
        store.setFilename(path);
        QCOMPARE(store.ReadText("v", "d"), text);
        QCOMPARE(store.ReadInteger("v", -1), integer);
        // The default is true here, so the rows that expect false show a value taken from the
        // file.
        QCOMPARE(store.ReadBoolean("v", true), boolean);
    }

    // A file written by hand keeps what the program does not know, in place and byte for
    // byte where nothing changed; a file in another layout is rewritten in the written layout.
    void roundTripKeepsOrderUnknownMembersAndEscapes()
    {
        const QString path = file("roundtrip.json");
        // Already in the written layout, but with things the writer would not produce itself, such
        // as 1.50 and -0, which must come through as they stand.
        const QByteArray before = crlf("{\n"
                                       "  \"zeta\" : \"a\\/b \\u001B \\\\ \\\" \\t \\u00e9\",\n"
                                       "  \"7\" : {\n"
                                       "    \"date\" : \"old\",\n"
                                       "    \"unknown\" : [\n"
                                       "      1.50,\n"
                                       "      null,\n"
                                       "      {}\n"
                                       "    ],\n"
                                       "    \"empty\" : [\n"
                                       "    ]\n"
                                       "  },\n"
                                       "  \"alpha\" : -0\n"
                                       "}");
        QVERIFY(test::WriteFileBytes(path, before));
        {
            TJSONConfig store;
            store.setFilename(path);
            store.setFormatted(true);
            store.WriteText("7/date", "new");
            // Invoice 8 is new to the file, so it goes behind the last member.
            store.WriteText("8/date", "added");
            store.Flush();
        }
        QByteArray expected = before;
        expected.replace("\"old\"", "\"new\"");
        // The hand-written \u00e9 is not the written form of "é": only that string changes.
        expected.replace("\\u00e9", "é");
        // Cuts the closing CRLF and brace, three bytes, so that the new member can be appended
        // with a brace of its own.
        expected.chop(3);
        expected += crlf(",\n  \"8\" : {\n    \"date\" : \"added\"\n  }\n}");
        QCOMPARE(test::ReadFileBytes(path), expected);
    }

    // Comments are dropped and single quotes become double ones, while the number 1E3 keeps its
    // spelling. An empty object is written as {} on one line, an empty list as brackets on two
    // lines.
    void otherLayoutsAreRewritten()
    {
        const QString path = file("relayout.json");
        QVERIFY(test::WriteFileBytes(path,
                                     "// kept by hand\n{'b':\t[ 'x' ,{\"k\":true}],\"a\":{ },\"e\":[],\"n\" : 1E3}\n"));
        TJSONConfig store;
        store.setFilename(path);
        store.setFormatted(true);
        store.WriteInteger("c", 5);
        store.Flush();
        QCOMPARE(test::ReadFileBytes(path),
                 crlf("{\n"
                      "  \"b\" : [\n"
                      "    \"x\",\n"
                      "    {\n"
                      "      \"k\" : true\n"
                      "    }\n"
                      "  ],\n"
                      "  \"a\" : {},\n"
                      "  \"e\" : [\n"
                      "  ],\n"
                      "  \"n\" : 1E3,\n"
                      "  \"c\" : 5\n"
                      "}"));
    }

    void writesReplaceInPlaceOrMoveToTheEnd()
    {
        const QString path = file("replace.json");
        QVERIFY(test::WriteFileBytes(
            path, "{\"a\": 1, \"b\": \"text\", \"c\": [\"x\"], \"d\": {\"k\": 1}, \"e\": true, \"f\": 2}"));
        TJSONConfig store;
        store.setFilename(path);
        store.setFormatted(true);
        store.WriteInteger("a", 10); // same kind: stays
        store.WriteText("b", "other"); // same kind: stays
        store.WriteTextList("c", {"y", "z"}); // same kind: stays
        // Each move goes behind everything else, so d, e and f, moved in turn, end up in that same
        // order after c.
        store.WriteText("d", "was object"); // other kind: to the end
        store.WriteText("e", "was boolean"); // other kind: to the end
        store.WriteText("f/inner", "x"); // not an object on the way: replaced at the end
        store.Flush();
        QCOMPARE(test::ReadFileBytes(path),
                 crlf("{\n"
                      "  \"a\" : 10,\n"
                      "  \"b\" : \"other\",\n"
                      "  \"c\" : [\n"
                      "    \"y\",\n"
                      "    \"z\"\n"
                      "  ],\n"
                      "  \"d\" : \"was object\",\n"
                      "  \"e\" : \"was boolean\",\n"
                      "  \"f\" : {\n"
                      "    \"inner\" : \"x\"\n"
                      "  }\n"
                      "}"));
    }

    void onlyReadingNeverTouchesTheFile()
    {
        const QString path = file("readonly-use.json");
        const QByteArray bytes = "{ // not in the written layout\n \"a\": {\"b\": 'c'} }";
        QVERIFY(test::WriteFileBytes(path, bytes));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // With a file time three days back, even a rewrite with identical bytes would show.
        const QDateTime past = QDateTime::currentDateTime().addDays(-3);
        QVERIFY(f.setFileTime(past, QFileDevice::FileModificationTime));
        f.close();
        {
            TJSONConfig store;
            store.setFilename(path);
            store.setFormatted(true);
            QCOMPARE(store.ReadText("a/b", ""), QString("c"));
            QStringList names;
            store.ObjectMemberNames("/", names);
            // Nothing was written to the store, so Flush leaves the file alone although its layout
            // is not the formatted one.
            store.Flush();
        }
        QCOMPARE(test::ReadFileBytes(path), bytes);
        QCOMPARE(QFileInfo(path).lastModified(), past);
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // The test puts the file's path in place of %1; messages with a position do not name the
        // file.
        const QString notConfig = "\"%1\" is not a valid JSON configuration file.";
        QTest::addRow("empty") << QByteArray() << notConfig;
        QTest::addRow("only a comment") << QByteArray("  // nothing\n/* here */ ") << notConfig;
        QTest::addRow("top-level array") << QByteArray("[1, 2]") << notConfig;
        QTest::addRow("top-level text") << QByteArray("\"text\"") << notConfig;
        QTest::addRow("huge top-level number") << QByteArray(3 * 1024 * 1024, '7') << notConfig;
        // Lines and positions count from 1. In the second line two spaces, "b", the colon and a
        // space fill seven columns, so the brace stands at 8.
        QTest::addRow("missing value") << QByteArray("{\"a\": 1,\n  \"b\": }")
                                       << "Error at line 2, Pos 8:Unexpected token (}) encountered.";
        // The text has 11 characters, and its end is reported one past the last of them.
        QTest::addRow("truncated") << QByteArray("{\"a\": [1, 2")
                                   << "Error at line 1, Pos 12:Unexpected EOF encountered.";
        QTest::addRow("invalid UTF-8") << QByteArray("{\"a\": \"\xC3\x28\"}")
                                       << "Error at line 1, Pos 8:Invalid UTF-8 sequence encountered.";
        // These three bytes would encode U+D800. UTF-8 does not allow surrogates, so they are as
        // invalid as a broken sequence.
        QTest::addRow("encoded surrogate")
            << QByteArray("{\"a\": \"\xED\xA0\x80\"}") << "Error at line 1, Pos 8:Invalid UTF-8 sequence encountered.";
        // The position is that of the second name's opening quote, not of the first use.
        QTest::addRow("duplicate name") << QByteArray("{\"a\": 1, \"a\": 2}")
                                        << "Error at line 1, Pos 10:Duplicate member name (\"a\") encountered.";
        // The é takes two bytes but one column; counted in bytes the t would stand at 8.
        QTest::addRow("columns count characters")
            << QByteArray("{\"é\": tru}") << "Error at line 1, Pos 7:Unexpected token (t) encountered.";
        // The length is given because the text starts with a zero byte, which would otherwise end
        // it at once. Such a character is named by its hexadecimal code.
        QTest::addRow("binary") << QByteArray("\x00\x01\xFF", 3)
                                << "Error at line 1, Pos 1:Unexpected token (#$00) encountered.";
        QTest::addRow("line break in text")
            << QByteArray("{\"a\": 'x\n'}") << "Error at line 1, Pos 9:Unterminated string encountered.";
        QTest::addRow("open comment") << QByteArray("{/* never closed")
                                      << "Error at line 1, Pos 17:Unexpected EOF encountered.";
        // A zero may not be followed by more digits, so the number ends after it and the 1 is the
        // surplus token.
        QTest::addRow("leading zero") << QByteArray("{\"a\": 01}")
                                      << "Error at line 1, Pos 8:Unexpected token (1) encountered.";
        QTest::addRow("bad escape") << QByteArray("{\"a\": \"\\x\"}")
                                    << "Error at line 1, Pos 8:Invalid escape sequence (\\x) encountered.";
        QTest::addRow("trailing text") << QByteArray("{}\n}")
                                       << "Error at line 2, Pos 1:Unexpected token (}) encountered.";
        // The first bracket stands at position 6 and opens level 2, so level n opens at position n
        // + 4. Level 513, the first one too many, is at 517.
        QTest::addRow("deep nesting") << ("{\"a\":" + QByteArray(100000, '['))
                                      << "Error at line 1, Pos 517:Nesting deeper than 512 levels.";
        QByteArray many = "{";
        for (int i = 0; i < 40; ++i)
            many += "\"m" + QByteArray::number(i) + "\": 0, ";
        many += "\"m17\": 1}";
        // The first m17 has the value 0, so searching for the name with the value 1 finds the
        // repeated one.
        QTest::addRow("duplicate in a large object")
            << many
            << QString("Error at line 1, Pos %1:Duplicate member name (\"m17\") "
                       "encountered.")
                   .arg(many.indexOf("\"m17\": 1") + 1);
        QByteArray twice = many;
        // The first m5 comes long before the first m30, yet m30 is repeated earlier in the text.
        // The error has to follow the order of the repeats.
        twice.replace("\"m17\": 1}", "\"m30\": 1, \"m5\": 1}");
        QTest::addRow("two duplicates in a large object: the first is named")
            << twice
            << QString("Error at line 1, Pos %1:Duplicate member name (\"m30\") encountered.")
                   .arg(twice.indexOf("\"m30\": 1") + 1);
    }
    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = file("bad.json");
        QVERIFY(test::WriteFileBytes(path, content));
        // arg() is used only on messages with a place for the path, as Qt warns when there is
        // none.
        const QString expected = message.contains("%1") ? message.arg(path) : message;
        QCOMPARE(loadFailure(path), expected);
        // A store whose file could not be read never replaces it.
        const QString flushFailure = failureOf([&] {
            TJSONConfig store;
            // The load error is swallowed on purpose. The same message must come back from the
            // write or the Flush, so a caller who ignored the first failure cannot replace the
            // file.
            try {
                store.setFilename(path);
            } catch (const StoreError &) {
            }
            store.WriteText("a", "b");
            store.Flush();
        });
        QCOMPARE(flushFailure, expected);
        QCOMPARE(test::ReadFileBytes(path), content);
    }

    // A folder fails as a file that cannot be opened, while a missing parent folder and a
    // read-only file fail as files that cannot be created.
    void fileErrors()
    {
        // A folder where the file should be cannot be opened.
        const QString folder = file("a-folder.json");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(loadFailure(folder), QString("Unable to open file \"%1\"").arg(folder));

        // The store does not create folders.
        const QString missing = file("missing/Projects.json");
        QCOMPARE(failureOf([&] {
                     TJSONConfig store;
                     store.setFilename(missing);
                     store.WriteText("7/date", "x");
                     store.Flush();
                 }),
                 QString("Unable to create file \"%1\"").arg(missing));
        QVERIFY(!QFileInfo::exists(missing));

        // A read-only file is not replaced, not even by a user allowed to.
        const QString locked = file("locked.json");
        const QByteArray bytes = "{\"a\": 1}";
        QVERIFY(test::WriteFileBytes(locked, bytes));
        // On Unix, renaming a new file over this one needs write permission on the folder only, so
        // the system alone would not protect it.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        QCOMPARE(failureOf([&] {
                     TJSONConfig store;
                     store.setFilename(locked);
                     store.WriteInteger("a", 2);
                     store.Flush();
                 }),
                 QString("Unable to create file \"%1\"").arg(locked));
        QCOMPARE(test::ReadFileBytes(locked), bytes);
        // No helper file whose name starts with that of the target may stay behind, hidden or not,
        // after the refused write.
        QCOMPARE(QDir(m_dir.path()).entryList({"locked.json*"}, QDir::Files | QDir::Hidden),
                 QStringList({"locked.json"}));
    }

    // Deep documents neither overflow a small stack nor get past the nesting limit.
    void deepNestingOnASmallStack()
    {
        const QString deep = file("deep.json");
        QByteArray text = "{\"a\":";
        // With the outer object these lists make 511 levels, one below the limit.
        for (int i = 0; i < 510; ++i)
            text += "[";
        text += "\"x\"";
        for (int i = 0; i < 510; ++i)
            text += "]";
        text += "}";
        QVERIFY(test::WriteFileBytes(deep, text));
        const QString tooDeep = file("too-deep.json");
        // A million open brackets: reading that recursed once for each would run out of stack long
        // before the end.
        QVERIFY(test::WriteFileBytes(tooDeep, "{\"a\":" + QByteArray(1000000, '[') + "}"));

        QString deepResult;
        QString tooDeepResult;
        // Results leave the thread as strings. An exception that escaped the thread would end the
        // program, and a check made inside it could not stop the test function.
        QThread *thread = QThread::create([&] {
            deepResult = failureOf([&] {
                TJSONConfig store;
                store.setFilename(deep);
                store.setFormatted(true);
                store.WriteText("b", "y");
                store.Flush();
                // Loads the formatted file that the first store wrote and saves it again, so the
                // deep document passes through the reader and the writer twice.
                TJSONConfig again;
                again.setFilename(deep);
                again.setFormatted(true);
                again.WriteText("c", "z");
                again.Flush();
            });
            tooDeepResult = loadFailure(tooDeep);
        });
        // The size counts only when set before start().
        thread->setStackSize(1024 * 1024);
        thread->start();
        QVERIFY(thread->wait(120000));
        delete thread;
        QCOMPARE(deepResult, QString());
        // The text sits inside 511 containers and is indented by two spaces for each; the
        // innermost closing bracket stands one level further out.
        QVERIFY(test::ReadFileBytes(deep).contains(QByteArray(2 * 511, ' ') + "\"x\"\r\n" + QByteArray(2 * 510, ' ')
                                                   + "]"));
        QCOMPARE(tooDeepResult, QString("Error at line 1, Pos 517:Nesting deeper than 512 levels."));
    }

    // Twenty million digits are far outside an int, so the default is given. The text keeps every
    // digit, and the member behind the number is still found.
    void hugeNumberMember()
    {
        const QString path = file("huge-number.json");
        const QByteArray digits(20 * 1024 * 1024, '9');
        QVERIFY(test::WriteFileBytes(path, "{\"n\": " + digits + ", \"m\": 1}"));
        TJSONConfig store;
        store.setFilename(path);
        QCOMPARE(store.ReadInteger("n", -1), -1);
        QCOMPARE(store.ReadText("n", "").size(), digits.size());
        QCOMPARE(store.ReadInteger("m", -1), 1);
    }

    // Readers that walk the loaded document: members found where the file has them, and a
    // container inside one not taken apart visited as it stands.
    void documentWalkedInPlace()
    {
        const QString path = file("walked.json");
        const std::string text = "// c\n{ \"a\" : { \"b\" : [1, null, {\"c\" : 2}, 'x\\ny'], /* } */ \"d\" : 3 },"
                                 " \"e\" : 4 }";
        QVERIFY(test::WriteFileBytes(path, QByteArray::fromStdString(text)));
        TJSONConfig store;
        store.setFilename(path);
        JsonDocument &doc = store.document();
        // Offsets count from the start of the file, so the source includes the leading comment.
        QCOMPARE(doc.source(), std::string_view(text));
        const int a = doc.firstChild(JsonDocument::Root);
        const int e = doc.next(a);
        const auto span = [&](std::uint64_t from, std::uint64_t to) { return doc.source().substr(from, to - from); };
        // memberStart is where the name begins and valueStart where its value does, so a span from
        // memberStart takes in both.
        QCOMPARE(span(doc.memberStart(e), doc.valueEnd(e)), std::string_view("\"e\" : 4"));
        QCOMPARE(span(doc.valueStart(a), doc.valueEnd(a)).front(), '{');
        QCOMPARE(span(doc.valueEnd(a), doc.memberStart(e)), std::string_view(", "));
        // The comment and its line break take five bytes; the root's value runs from there to the
        // end of the text.
        QCOMPARE(span(doc.valueStart(JsonDocument::Root), doc.valueEnd(JsonDocument::Root)), text.substr(5));

        QStringList seen;
        doc.visitChildren(a, [&](const JsonDocument::Node &member) {
            // The name is preset so that one plainName leaves unset would show up in the list.
            std::string_view name = "(escaped)";
            doc.plainName(member, name);
            seen << QString::fromStdString(std::string(name));
            doc.visitChildren(member, [&](const JsonDocument::Node &element) {
                std::string value;
                // Null and the inner object give no scalar text. Of the four elements of b, only 1
                // and the text with the line break are listed.
                if (doc.scalarText(element, value))
                    seen << QString::fromStdString(value);
                return true;
            });
            return true;
        });
        QCOMPARE(seen, (QStringList {"b", "1", "x\ny", "d"}));
        // Walking it leaves the object whole for readers that look members up.
        QCOMPARE(store.ReadInteger("a/d", -1), 3);
    }

    // Among thousands of names of one length, each path finds its own member, also when the
    // file wrote the name with escapes or a write added it after loading.
    void lookupAmongManyNames()
    {
        const QString path = file("many.json");
        // The escapes spell 5000, a name of four characters like the 3000 names that follow, so
        // length alone tells none of them apart.
        QByteArray text = "{\"\\u0035\\u0030\\u0030\\u0030\" : -1, \"obj\" : {}";
        for (int n = 1000; n < 4000; ++n)
            text += ", \"" + QByteArray::number(n) + "\" : " + QByteArray::number(n);
        QVERIFY(test::WriteFileBytes(path, text + "}"));
        {
            TJSONConfig store;
            store.setFilename(path);
            for (int n = 1000; n < 4000; ++n)
                QCOMPARE(store.ReadInteger(QString::number(n), 0), n);
            QCOMPARE(store.ReadInteger("5000", 0), -1);
            QVERIFY(store.HasObject("obj"));
            // HasObject asks for the kind as well: 1000 exists but is a number, and 4000 does not
            // exist at all.
            QVERIFY(!store.HasObject("1000"));
            QVERIFY(!store.HasObject("4000"));
            store.WriteInteger("5000", 50);
            store.WriteInteger("1500", 15);
            // The second write must find the member that the first one added, or the name would
            // stand in the file twice.
            store.WriteInteger("6000", 6);
            store.WriteInteger("6000", 60);
            QCOMPARE(store.ReadInteger("6000", 0), 60);
            // Another kind moves a member to the end: the one written with escapes too.
            store.WriteText("2000", "moved");
            store.WriteText("5000", "five thousand");
            QCOMPARE(store.ReadText("2000", ""), QString("moved"));
            QCOMPARE(store.ReadText("5000", ""), QString("five thousand"));
            // The neighbours of the member that moved must still be found under their own names.
            QCOMPARE(store.ReadInteger("1999", 0), 1999);
            QCOMPARE(store.ReadInteger("2001", 0), 2001);
            store.Flush();
        }
        TJSONConfig reloaded; // a name written twice would not load
        reloaded.setFilename(path);
        QCOMPARE(reloaded.ReadText("5000", ""), QString("five thousand"));
        QCOMPARE(reloaded.ReadInteger("1500", 0), 15);
        QCOMPARE(reloaded.ReadInteger("1501", 0), 1501);
        QCOMPARE(reloaded.ReadInteger("6000", 0), 60);
        QCOMPARE(reloaded.ReadText("2000", ""), QString("moved"));
        // Without setFormatted the store writes no spaces or line breaks. 6000 was added first;
        // 2000 and 5000 moved behind it later, in that order.
        QVERIFY(test::ReadFileBytes(path).endsWith(",\"6000\":60,\"2000\":\"moved\",\"5000\":\"five thousand\"}"));
    }

    // A file's text is read whole at every size, also where the buffer for a large file is
    // laid out in 2 MB pages; what is copied from it into a save is the file's own bytes.
    void filesOfEverySizeReadWhole_data()
    {
        QTest::addColumn<int>("size");
        QTest::addRow("small") << 100;
        QTest::addRow("just below 4 MB") << 4 * 1024 * 1024 - 1;
        QTest::addRow("exactly 4 MB") << 4 * 1024 * 1024;
        QTest::addRow("just above 6 MB") << 6 * 1024 * 1024 + 1;
    }
    void filesOfEverySizeReadWhole()
    {
        QFETCH(int, size);
        const QString path = file("sized.json");
        // {"a" : "xxx...", "b" : 1} filled to the size, formatted as the writer would.
        const QByteArray head = "{\r\n  \"a\" : \"";
        const QByteArray tail = "\",\r\n  \"b\" : 1\r\n}";
        // The filling takes up what head and tail leave, so the file has exactly the wanted number
        // of bytes.
        QByteArray text = head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
        // Letters that depend on the position are scattered through the filling, so a block that
        // was lost, repeated or shifted would not compare equal. The condition keeps them out of
        // the tail.
        for (qsizetype i = head.size(); i + tail.size() < text.size(); i += 997)
            text[i] = char('a' + i % 26);
        QVERIFY(test::WriteFileBytes(path, text));
        TJSONConfig store;
        store.setFilename(path);
        store.setFormatted(true);
        QCOMPARE(store.document().source().size(), std::size_t(size));
        QVERIFY(store.document().source() == std::string_view(text.constData(), std::size_t(size)));
        store.WriteInteger("b", 2);
        store.Flush();
        // The tail ends in 1, CR, LF and a brace, so the digit is the fourth byte from the end.
        text.replace(text.size() - 4, 1, "2");
        QCOMPARE(test::ReadFileBytes(path), text);
    }

    // Another program changes the file in place after the store loaded it, as a truncation or
    // `cp backup Projects.json` does: the store writes what it held plus its change.
    void fileChangedUnderALoadedStore_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addRow("truncated") << "truncate";
        QTest::addRow("cut in half") << "half";
        QTest::addRow("rewritten in place, same size") << "rewrite";
    }
    void fileChangedUnderALoadedStore()
    {
        QFETCH(QString, change);
        const QString path = file("changed.json");
        const QString reference = file("reference.json");
        // The row before left its files here, and the copy made below fails when its target
        // exists.
        QFile::remove(path);
        QFile::remove(reference);
        {
            TJSONConfig store;
            store.setFilename(path);
            store.setFormatted(true);
            for (int n = 1; n <= 50; ++n) {
                store.WriteText(QString::number(n) + "/date", QString("1/%1/2024").arg(n));
                store.WriteTextList(QString::number(n) + "/items/item_column", {"Items", "Widget"});
            }
            store.Flush();
        }
        const QByteArray original = test::ReadFileBytes(path);
        // The copy never changes behind a store's back. Making the same write on it gives the
        // bytes expected of the disturbed file.
        QVERIFY(QFile::copy(path, reference));

        TJSONConfig store;
        store.setFilename(path);
        store.setFormatted(true);
        QCOMPARE(store.ReadText("25/date", ""), QString("1/25/2024"));
        // Opening for reading and writing keeps the same file and its contents, so the changes
        // below reach the very file the store loaded, not a new one under its name.
        QFile other(path);
        QVERIFY(other.open(QIODevice::ReadWrite));
        if (change == "truncate") {
            QVERIFY(other.resize(0));
        } else if (change == "half") {
            QVERIFY(other.resize(original.size() / 2));
        } else {
            QByteArray changed = original;
            // The two words are equally long, so the size gives no hint that the contents differ.
            changed.replace("Widget", "Gadget");
            QVERIFY(other.write(changed) == original.size());
        }
        other.close();
        store.WriteText("25/date", "changed");
        store.Flush();

        TJSONConfig expected;
        expected.setFilename(reference);
        expected.setFormatted(true);
        expected.WriteText("25/date", "changed");
        expected.Flush();
        QCOMPARE(test::ReadFileBytes(path), test::ReadFileBytes(reference));
        TJSONConfig again;
        // The result must also load by itself, so no part of the other program's version got into
        // it.
        QCOMPARE(failureOf([&] { again.setFilename(path); }), QString());
        QCOMPARE(again.ReadText("25/date", ""), QString("changed"));
    }

    // A file that another program keeps rewriting while stores load it is loaded only as one
    // of its whole versions; otherwise the load fails, never giving a mix of two versions.
    void fileRewrittenWhileBeingRead()
    {
        const QString path = file("rewritten.json");
        // Versions of different sizes, whose filling tells which version it belongs to.
        const auto filling = [](int k) { return QByteArray(256 * 1024 + 4096 * k, char('a' + k)); };
        const auto version
            = [&](int k) { return "{\"v\" : " + QByteArray::number(k) + ", \"fill\" : \"" + filling(k) + "\"}"; };
        QVERIFY(test::WriteFileBytes(path, version(0)));
        std::atomic<bool> stop {false};
        std::thread writer([&] {
            // k runs from 1 to 20 and then starts again at 1, so two versions that follow each
            // other differ in size and letter.
            for (int k = 1; !stop; k = k % 20 + 1) {
                QFile f(path); // emptied and written again in place, as cp does
                // Opening for writing alone empties the file first, so a reader can meet it empty
                // or cut short.
                if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                    f.write(version(k));
            }
        });
        // Problems are collected and checked after the join. A failed check would leave the
        // function at once, and destroying a thread that is still joinable ends the program.
        QStringList wrong;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1500 && wrong.isEmpty()) {
            TJSONConfig store;
            const QString failure = failureOf([&] { store.setFilename(path); });
            if (failure.isEmpty()) {
                const int k = store.ReadInteger("v", -1);
                // The number read must match both the letter and the length of the filling, so the
                // start of one version with the end of another is noticed.
                if (k < 0 || store.ReadText("fill", "") != QString::fromLatin1(filling(k)))
                    wrong << QString("loaded a mix of versions (v = %1)").arg(k);
            } else if (!failure.startsWith("Error at line") && !failure.contains(path)) {
                wrong << failure;
            }
        }
        // The writer looks at the flag once a round, so it must be set before the join, which
        // would otherwise never return.
        stop = true;
        writer.join();
        QCOMPARE(wrong, QStringList());
    }

    // A regular file that reads longer or shorter than its size is refused, naming it: here a
    // file of the kernel's, whose size is 0 whatever it holds.
    void readDisagreeingWithTheSizeIsRefused()
    {
        const QString path = "/proc/self/status";
        // Elsewhere than on Linux the file may be missing, and the test means nothing if its size
        // is not 0.
        if (!QFileInfo(path).isFile() || QFileInfo(path).size() != 0)
            QSKIP("no /proc/self/status of size 0 here");
        QCOMPARE(loadFailure(path),
                 QString("Unable to read file \"%1\": another program changed it while it was being read.").arg(path));
    }

    // A watcher that asks for what an invoice's members hold hears of every value two levels
    // inside them, in every form the store reads, as a plain load reads each one: same place,
    // kind, depth, text and decoded text, entries before the list they sit in.
    void watcherHearsNestedValues_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("lines");
        QByteArray written;
        {
            const QString path = file("written-nested.json");
            QFile::remove(path);
            TJSONConfig store;
            store.setFilename(path);
            store.setFormatted(true);
            store.WriteText("1/date", "1/2/2026");
            store.WriteTextList("1/items/item_column", {"Items", "Bolts \"M4\"", ""});
            store.WriteTextList("1/items/amount_column", {"Amount", "$1.00", ""});
            store.WriteTextList("1/totals", {"$1.00", "$0.00", "$0.00", "$1.00"});
            store.WriteText("2/customer_info", "Acme\r\nMain St");
            store.WriteTextList("2/items/item_column", {});
            store.Flush();
            written = test::ReadFileBytes(path);
        }
        // The 20 lines are 16 for invoice 1 and 4 for invoice 2. In invoice 2 the empty
        // item_column has a line of its own but no entries.
        QTest::addRow("as the program writes it") << written << 20;
        QTest::addRow("by hand") << test::ReadFileBytes(QStringLiteral(TALLYVANE_TEST_DATA "/archive-by-hand.json"))
                                 << 48;
        // Member 1 gives 27 lines, among them 10 for item_column with its nine entries. "deep"
        // gives just three, since values more than two levels inside a member are not reported.
        // Members 2 and 3 are no objects and add one start line each.
        QTest::addRow("lists of every kind")
            << QByteArray("{ '1' : { 'items' : { 'item_column' : ['Items', 'it\\'s', null, 7, true, /* c */ "
                          "{'x' : [1]}, \"Caf\\u00e9\", [], {}],\n"
                          "  \"quantity_column\" : \"Qty\\r\\n2\", \"amount_column\" : null, "
                          "\"tot\\u0061l_column\" : { \"h\" : \"Total\", 'a' : 1e2 } },\n"
                          "  \"totals\" : [[], \"$1\", {}, -0.5], \"empty\" : {}, \"none\" : [],"
                          " \"deep\" : [[[[\"4\"]]]] }, \"2\" : [ { \"a\" : [\"not inside an object\"] } ],"
                          " \"3\" : 3 }")
            << 29;
    }

    void watcherHearsNestedValues()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, lines);
        const QString path = file("nested.json");
        QVERIFY(test::WriteFileBytes(path, text));
        // The watcher is bound to the document before the load, as it reads names and text from it
        // while the load is still running.
        JsonDocument watched;
        RecordingWatcher watcher(watched);
        LoadJsonFile(path, watched, &watcher);
        TJSONConfig store;
        store.setFilename(path);
        const QStringList walked = WalkedAsAWatcherHearsIt(store.document());
        QCOMPARE(watcher.seen, walked);
        // The count catches a load and a walk that both miss the same values, which comparing them
        // with each other could not show.
        QCOMPARE(watcher.seen.size(), lines);
    }

    // A pipe, which has no size to go by, is read to its end.
    void pipeReadToItsEnd()
    {
        const QString path = file("pipe.json");
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        // Longer than a pipe holds at once.
        const QByteArray text = "{\"a\" : \"" + QByteArray(300 * 1024, 'x') + "\", \"b\" : 2}";
        // Opening a pipe waits for the other end, and a full pipe holds up its writer, so writing
        // and reading need a thread each.
        std::thread writer([&] {
            QFile pipe(path);
            if (pipe.open(QIODevice::WriteOnly))
                pipe.write(text);
        });
        TJSONConfig store;
        // The end of the data is known only when the writer closes the pipe, which happens as its
        // QFile goes out of scope.
        store.setFilename(path);
        // Joined before the first check, so that a failure cannot leave the function with the
        // thread still joinable.
        writer.join();
        QCOMPARE(store.ReadText("a", "").size(), 300 * 1024);
        QCOMPARE(store.ReadInteger("b", 0), 2);
    }
};

TV_TEST_MAIN(JsonConfigTest)
#include "tst_json_config.moc"
