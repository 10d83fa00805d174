// libFuzzer entry for the whole JSON store.
//
// The document: any input either fails with a syntax error inside the text, or loads; what
// is written from it then loads again and is written again byte for byte the same.
// The store: the input, saved as a file, either fails to load with a message (and a later
// save then leaves the file alone) or loads; values read by path, then written, saved and
// loaded again read back exactly as the store gave them before saving; a write deeper than
// the reader takes is refused and changes nothing.
// The archive's readers on the same file: the invoice list and the CSV export, which read it
// in the load's one pass, fail exactly when the store does; removing an invoice leaves the
// archive less that one invoice.

#include "storage/archive_csv.h"
#include "storage/archive_list.h"
#include "storage/archive_removal.h"
#include "storage/json_config.h"
#include "storage/json_document.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>

using namespace tally;
using namespace tally::json;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads every value reachable from a container, taking it apart as reads do.
void readAllValues(JsonDocument &doc, int container)
{
    std::string text;
    for (int c = doc.firstChild(container); c >= 0; c = doc.next(c)) {
        if (doc.kind(container) == Kind::Object) {
            const std::string name = doc.name(c);
            check(doc.member(container, name) >= 0);
        }
        if (isContainer(doc.kind(c)))
            readAllValues(doc, c);
        else
            doc.scalarText(c, text);
    }
}

std::string written(const char *data, std::size_t size, bool formatted, bool edit)
{
    ByteBuffer bytes(size + 1);
    check(bytes.valid());
    std::memcpy(bytes.data(), data, size);
    JsonDocument doc;
    bool isObject = false;
    try {
        isObject = doc.load(bytes, size);
    } catch (const SyntaxError &e) {
        check(e.offset <= size);
        std::int64_t line = 0;
        std::int64_t column = 0;
        lineAndColumn(data, size, e.offset, line, column);
        check(line >= 1 && column >= 1);
        return std::string();
    }
    if (!isObject)
        return std::string();
    if (edit) {
        readAllValues(doc, JsonDocument::Root);
        const int first = doc.firstChild(JsonDocument::Root);
        if (first >= 0) {
            const std::string name = doc.name(first);
            doc.markChanged(JsonDocument::Root);
            const int object = doc.objectForWrite(JsonDocument::Root, name);
            doc.setString(object, "text", std::string("a/b\x01\"\\\xC3\xA9", 9));
            doc.setStringList(object, "list", {"x", ""});
            doc.setBoolean(object, "flag", true);
        }
        doc.setInteger(JsonDocument::Root, "n", -42);
    }
    StringSink out;
    doc.write(out, formatted);
    return out.text;
}

void checkDocument(const char *text, std::size_t size)
{
    for (bool formatted : {true, false}) {
        for (bool edit : {false, true}) {
            const std::string once = written(text, size, formatted, edit);
            if (once.empty())
                continue;
            const std::string twice = written(once.data(), once.size(), formatted, false);
            check(twice == once);
        }
    }
}

// A folder for the store's files; in memory where there is one, as saves sync it.
const QString &scratchFolder()
{
    static const QString folder = [] {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString path = base + QStringLiteral("/json-fuzz-%1").arg(::getpid());
        QDir().mkpath(path);
        std::atexit([] { QDir(scratchFolder()).removeRecursively(); });
        return path;
    }();
    return folder;
}

// Everything a path read gives, for one path.
struct Values
{
    QString text;
    int integer = 0;
    bool boolean = false;
    QStringList list;
    bool found = false;
    bool operator==(const Values &o) const
    {
        return text == o.text && integer == o.integer && boolean == o.boolean && list == o.list && found == o.found;
    }
};

Values readPath(const TJSONConfig &store, const QString &path)
{
    Values v;
    v.text = store.ReadText(path, QStringLiteral("default"));
    v.integer = store.ReadInteger(path, -7);
    v.boolean = store.ReadBoolean(path, true);
    v.found = store.ReadTextList(path, v.list, QStringLiteral("one\r\ntwo"), 3);
    return v;
}

// Paths to read: the file's own object members two levels deep, the names the program uses
// under each of them, and a few that are not there.
QStringList pathsOf(const TJSONConfig &store)
{
    QStringList paths {"missing", "User/AgreesToTerms", "invoice_number", "date", "items/item_column"};
    QStringList top;
    store.ObjectMemberNames("/", top);
    top = top.mid(0, 4);
    for (const QString &name : top) {
        paths << name;
        for (const char *member : {"date", "text", "totals", "show_tax_summary", "items", "items/item_column"})
            paths << name + QLatin1Char('/') + QLatin1String(member);
        QStringList inner;
        store.ObjectMemberNames(name, inner);
        for (const QString &second : inner.mid(0, 4))
            paths << name + QLatin1Char('/') + second;
    }
    return paths;
}

// Whether the store fails to load the file.
bool loadFails(const QString &file)
{
    try {
        TJSONConfig store;
        store.setFilename(file);
    } catch (const StoreError &) {
        return true;
    }
    return false;
}

void checkArchive(const QString &file, bool loads)
{
    std::vector<ArchiveEntry> entries;
    bool listed = true;
    try {
        entries = ListArchive(file);
    } catch (const StoreError &e) {
        check(!e.message().isEmpty());
        listed = false;
    }
    check(listed == loads);
    QByteArray csv;
    bool exported = true;
    try {
        csv = ArchiveCsv(file);
    } catch (const StoreError &e) {
        check(!e.message().isEmpty());
        exported = false;
    }
    check(exported == loads);
    if (!loads)
        return;
    check(csv.startsWith("Number,Date,Customer,Subtotal,Tax Total,Shipping,Total\r\n"));
    ExportArchiveCsv(file, scratchFolder() + QStringLiteral("/export.csv"));

    const std::vector<int> numbers = ArchivedNumbers(file);
    check(entries.size() == numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        check(entries[i].number == numbers[i]);
    if (numbers.empty()) {
        check(!DeleteInvoice(file, 1));
        return;
    }
    const int number = numbers[numbers.size() / 2];
    check(DeleteInvoice(file, number));
    std::vector<int> rest = numbers;
    rest.erase(std::find(rest.begin(), rest.end(), number));
    check(ArchivedNumbers(file) == rest);
}

// Runs a write; false when it was refused for its depth, which must leave the store as it was.
bool writeOrRefuse(TJSONConfig &store, const QString &path, const std::function<void()> &write)
{
    const bool modified = store.modified();
    const Values before = readPath(store, path);
    try {
        write();
    } catch (const StoreError &e) {
        check(e.message().contains(QLatin1String("nesting deeper than")));
        check(store.modified() == modified);
        check(readPath(store, path) == before);
        return false;
    }
    return true;
}

void checkStore(const std::uint8_t *data, std::size_t size)
{
    const QString file = scratchFolder() + QStringLiteral("/store.json");
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto writeInput = [&] {
        QFile f(file);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
    };
    writeInput();
    checkArchive(file, !loadFails(file));
    writeInput();

    TJSONConfig store;
    store.setFormatted(size % 2 == 0);
    try {
        store.setFilename(file);
    } catch (const StoreError &e) {
        check(!e.message().isEmpty());
        // A file that could not be read is never replaced.
        store.WriteText(QStringLiteral("a"), QStringLiteral("b"));
        bool refused = false;
        try {
            store.Flush();
        } catch (const StoreError &again) {
            refused = again.message() == e.message();
        }
        check(refused);
        QFile f(file);
        check(f.open(QIODevice::ReadOnly) && f.readAll() == bytes);
        return;
    }

    QStringList paths = pathsOf(store);
    for (const QString &path : paths)
        readPath(store, path);

    // Writes over what is there, beside it and into new objects, with texts taken from the input.
    // A name from the file may hold slashes, so a path made of it can be too deep to write.
    const QString fromInput = QString::fromUtf8(bytes.left(40));
    const QString first = paths.size() > 5 ? paths.at(5) : QStringLiteral("7");
    const QStringList list {QStringLiteral("Items"), fromInput, QString(), QStringLiteral("a/b\x01\"\\\u00e9")};
    const QString date = first + QStringLiteral("/date");
    if (writeOrRefuse(store, date, [&] { store.WriteText(date, fromInput); }))
        check(store.ReadText(date, QString()) == fromInput);
    const QString n = first + QStringLiteral("/n");
    if (writeOrRefuse(store, n, [&] { store.WriteInteger(n, static_cast<int>(size) - 1000); }))
        check(store.ReadInteger(n, 0) == static_cast<int>(size) - 1000);
    const QString column = first + QStringLiteral("/items/item_column");
    if (writeOrRefuse(store, column, [&] { store.WriteTextList(column, list); })) {
        QStringList readBack;
        check(store.ReadTextList(column, readBack, QString()) && readBack == list);
    }
    store.WriteBoolean(QStringLiteral("User/AgreesToTerms"), size % 3 == 0);
    store.WriteText(QStringLiteral("new/text"), QStringLiteral("line\r\nnext"));

    paths = pathsOf(store) + QStringList {n, QStringLiteral("new/text")};
    std::vector<Values> before;
    for (const QString &path : paths)
        before.push_back(readPath(store, path));
    store.Flush();

    TJSONConfig again;
    again.setFilename(file);
    for (qsizetype i = 0; i < paths.size(); ++i)
        check(readPath(again, paths.at(i)) == before[static_cast<std::size_t>(i)]);
    checkArchive(file, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkDocument(reinterpret_cast<const char *>(data), size);
    checkStore(data, size);
    return 0;
}
