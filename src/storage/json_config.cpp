#include "storage/json_config.h"

#include "storage/durable_file.h"
#include "storage/json_document.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tally {

using json::Kind;

namespace {

std::vector<std::string> splitPath(const QString &path)
{
    std::vector<std::string> names;
    const QByteArray utf8 = path.toUtf8();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= utf8.size(); ++i) {
        if (i == utf8.size() || utf8.at(i) == '/') {
            if (i > start)
                names.emplace_back(utf8.constData() + start, static_cast<std::size_t>(i - start));
            start = i + 1;
        }
    }
    return names;
}

QString fromUtf8(const std::string &s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

enum class ReadOutcome { Whole, Changed, Failed };

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Reads what a pipe or other stream gives until its end, which no size announces.
bool readToEnd(int fd, json::ByteBuffer &data, std::size_t &size)
{
    size = 0;
    data = json::ByteBuffer(64 * 1024);
    if (!data.valid())
        return false;
    for (;;) {
        if (size == data.capacity()) {
            json::ByteBuffer bigger(data.capacity() * 2);
            if (!bigger.valid())
                return false;
            std::memcpy(bigger.data(), data.data(), size);
            data = std::move(bigger);
        }
        const ssize_t got = ::read(fd, data.data() + size, data.capacity() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        size += static_cast<std::size_t>(got);
    }
}

// Memory for a file's text of this size. A large file's buffer asks the kernel for 2 MB
// pages. On the virtual machines the store is measured on, first touching fresh memory costs
// about 15 us per 4 kB page: reading the 145 MB archive into 4 kB pages took 530-590 ms and
// parsing it there 530-580 ms, against 30-140 ms and 250-330 ms in 2 MB pages
// (bench/README.md). Where the kernel gives no such pages the advice is ignored and the
// buffer is plain memory.
json::ByteBuffer textBuffer(std::size_t size)
{
    constexpr std::size_t HugePage = 2 * 1024 * 1024;
    if (size < 2 * HugePage)
        return json::ByteBuffer(size);
    const std::size_t rounded = (size + HugePage - 1) / HugePage * HugePage;
    json::ByteBuffer buffer(rounded, HugePage);
    if (buffer.valid())
        ::madvise(buffer.data(), rounded, MADV_HUGEPAGE);
    return buffer;
}

// One read of a regular file whose state before is known. Whole only when the read gave
// exactly the size the file had, and the file's size, times and identity were the same after.
ReadOutcome readRegularFile(int fd, const struct stat &before, json::ByteBuffer &data, std::size_t &size)
{
    // Reading up to one byte more than the file held shows a file that grew meanwhile.
    const auto expected = static_cast<std::size_t>(before.st_size);
    const std::size_t limit = expected + 1;
    data = textBuffer(limit);
    if (!data.valid())
        return ReadOutcome::Failed;
    size = 0;
    while (size < limit) {
        const ssize_t got = ::pread(fd, data.data() + size, limit - size, static_cast<off_t>(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ReadOutcome::Failed;
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    struct stat after;
    if (::fstat(fd, &after) != 0)
        return ReadOutcome::Failed;
    return size == expected && sameFile(before, after) ? ReadOutcome::Whole : ReadOutcome::Changed;
}

// Reads the whole file into memory of the store's own: no later change to the file, by this
// program or another, can reach the loaded document or what is written from it. A file that
// changed while it was read (`cp backup Projects.json` rewrites it in place) is read again a
// few times, giving the other writer a moment to finish; then Changed.
ReadOutcome readFile(QFile &file, json::ByteBuffer &data, std::size_t &size)
{
    const int fd = file.handle();
    struct stat before;
    if (::fstat(fd, &before) != 0)
        return ReadOutcome::Failed;
    if (!S_ISREG(before.st_mode))
        return readToEnd(fd, data, size) ? ReadOutcome::Whole : ReadOutcome::Failed;
    constexpr int Attempts = 5;
    for (int attempt = 1;; ++attempt) {
        const ReadOutcome outcome = readRegularFile(fd, before, data, size);
        if (outcome != ReadOutcome::Changed || attempt == Attempts)
            return outcome;
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
        if (::fstat(fd, &before) != 0)
            return ReadOutcome::Failed;
    }
}

// A number's text as a double in the C locale's form, whatever the program's locale: "0.5" is a
// half under de_DE too, where strtod would stop at the point. False when it is no number or
// does not fit in a double.
bool parseDouble(std::string_view text, double &value)
{
    bool ok = false;
    value = QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())).toDouble(&ok);
    return ok;
}

// A whole number in int range, written as a JSON number or as plain decimal text.
bool parseInteger(std::string_view text, int &value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty())
        return false;
    if (text.front() == '+')
        text.remove_prefix(1);
    long long whole = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (error == std::errc() && end == text.data() + text.size()) {
        if (whole < INT_MIN || whole > INT_MAX)
            return false;
        value = static_cast<int>(whole);
        return true;
    }
    if (error == std::errc::result_out_of_range)
        return false;
    // Fractions and exponents count when they still give a whole number (12.0, 1e3).
    double d = 0;
    if (!parseDouble(text, d) || !std::isfinite(d) || d != std::trunc(d) || d < INT_MIN || d > INT_MAX)
        return false;
    value = static_cast<int>(d);
    return true;
}

// Splits a text into lines at CR LF, LF or CR, up to target holding maxCount; a final line
// break adds no empty line.
void appendLines(const QString &text, QStringList &target, qsizetype maxCount)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n && target.size() < maxCount; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            target.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n && target.size() < maxCount)
        target.append(text.mid(start));
}

// Passes the written text straight to the file.
class FileSink : public json::ByteSink
{
public:
    explicit FileSink(QIODevice &file) : m_file(file) { }
    void write(const char *data, std::size_t len) override
    {
        if (m_ok)
            m_ok = m_file.write(data, static_cast<qint64>(len)) == static_cast<qint64>(len);
    }
    bool ok() const { return m_ok; }

private:
    QIODevice &m_file;
    bool m_ok = true;
};

} // namespace

TJSONConfig::TJSONConfig() : m_doc(std::make_unique<JsonDocument>()) { }

TJSONConfig::~TJSONConfig() = default;

void LoadJsonFile(const QString &path, JsonDocument &doc, json::LoadWatcher *watcher)
{
    if (!QFileInfo::exists(path))
        return;
    auto fail = [&doc](const QString &message) {
        doc.setLoadFailure(message.toStdString());
        throw StoreError(message);
    };
    QFile file(path);
    json::ByteBuffer data;
    std::size_t size = 0;
    const ReadOutcome read
        = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? readFile(file, data, size) : ReadOutcome::Failed;
    file.close();
    if (read == ReadOutcome::Failed)
        fail(QStringLiteral("Unable to open file \"%1\"").arg(path));
    if (read == ReadOutcome::Changed)
        fail(QStringLiteral("Unable to read file \"%1\": another program changed it while it was being read.")
                 .arg(path));
    bool isObject = false;
    try {
        isObject = doc.load(data, size, watcher);
    } catch (const json::SyntaxError &error) {
        std::int64_t line = 0;
        std::int64_t column = 0;
        json::lineAndColumn(data.data(), size, error.offset, line, column);
        fail(QStringLiteral("Error at line %1, Pos %2:%3").arg(line).arg(column).arg(QString::fromUtf8(error.what())));
    }
    if (!isObject)
        fail(QStringLiteral("\"%1\" is not a valid JSON configuration file.").arg(path));
}

void TJSONConfig::setFilename(const QString &path)
{
    m_filename = path;
    m_doc = std::make_unique<JsonDocument>();
    m_modified = false;
    LoadJsonFile(path, *m_doc);
}

QString TJSONConfig::filename() const
{
    return m_filename;
}

void TJSONConfig::setFormatted(bool formatted)
{
    m_formatted = formatted;
}

bool TJSONConfig::modified() const
{
    return m_modified;
}

namespace {

// The member that a read of a single value finds, or -1.
int findForRead(JsonDocument &doc, const QString &path, bool allowObject)
{
    const std::vector<std::string> names = splitPath(path);
    if (names.empty())
        return -1;
    int node = JsonDocument::Root;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        node = doc.member(node, names[i]);
        if (node < 0 || doc.kind(node) != Kind::Object)
            return -1;
    }
    node = doc.member(node, names.back());
    // A null has no value of any kind: it reads as missing.
    if (node < 0 || doc.kind(node) == Kind::Null || (!allowObject && doc.kind(node) == Kind::Object))
        return -1;
    return node;
}

// The object that holds the last name of a path for a write, made as needed; -1 for an empty path.
// A path deeper than the reader takes is refused before anything changes: the file written
// from it could never be loaded again. The objects on the way lie at depths 1 to n - 1 and
// the value at depth n; the reader refuses a container at depth MaxDepth or deeper.
int objectForWrite(JsonDocument &doc, const std::vector<std::string> &names, bool listValue, const QString &file)
{
    if (names.empty())
        return -1;
    const std::size_t deepestContainer = listValue ? names.size() : names.size() - 1;
    if (deepestContainer >= static_cast<std::size_t>(json::MaxDepth))
        throw StoreError(
            QStringLiteral("Unable to write to \"%1\": nesting deeper than %2 levels.").arg(file).arg(json::MaxDepth));
    int node = JsonDocument::Root;
    doc.markChanged(node);
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        node = doc.objectForWrite(node, names[i]);
    return node;
}

} // namespace

QString TextOf(const JsonDocument &doc, const json::Node &value, const QString &defaultValue)
{
    std::string text;
    return doc.scalarText(value, text) ? fromUtf8(text) : defaultValue;
}

QString TJSONConfig::ReadText(const QString &path, const QString &defaultValue) const
{
    const int node = findForRead(*m_doc, path, false);
    return node < 0 ? defaultValue : TextOf(*m_doc, m_doc->nodeAt(node), defaultValue);
}

int TJSONConfig::ReadInteger(const QString &path, int defaultValue) const
{
    const int node = findForRead(*m_doc, path, false);
    if (node < 0)
        return defaultValue;
    const Kind kind = m_doc->kind(node);
    std::string text;
    int value = 0;
    if ((kind == Kind::Number || kind == Kind::String) && m_doc->scalarText(node, text) && parseInteger(text, value))
        return value;
    return defaultValue;
}

bool TJSONConfig::ReadBoolean(const QString &path, bool defaultValue) const
{
    const int node = findForRead(*m_doc, path, false);
    if (node < 0)
        return defaultValue;
    switch (m_doc->kind(node)) {
    case Kind::True:
        return true;
    case Kind::False:
        return false;
    case Kind::Number: {
        // Any number but zero is true. Read from its digits, this holds whatever the locale,
        // and also for a number too large or too small for a double (1e400, 1e-400).
        const std::string_view token = m_doc->token(node);
        const std::string_view mantissa = token.substr(0, token.find_first_of("eE"));
        return mantissa.find_first_of("123456789") != std::string_view::npos;
    }
    case Kind::String: {
        std::string text;
        m_doc->scalarText(node, text);
        const QString t = fromUtf8(text).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        return defaultValue;
    }
    default:
        return defaultValue;
    }
}

bool TextListOf(const JsonDocument &doc, const json::Node &value, QStringList &target, const QString &defaultValue,
                int maxCount)
{
    target.clear();
    const qsizetype limit = maxCount >= 0 ? maxCount : std::numeric_limits<qsizetype>::max();
    if (value.kind == Kind::Null) {
        appendLines(defaultValue, target, limit);
        return false;
    }
    std::string text;
    if (value.kind == Kind::Array || value.kind == Kind::Object) {
        doc.visitChildren(value, [&](const json::Node &child) {
            if (target.size() < limit && doc.scalarText(child, text)) {
                if (value.kind == Kind::Array)
                    target.append(fromUtf8(text));
                else
                    target.append(fromUtf8(doc.name(child)) + QLatin1Char('=') + fromUtf8(text));
            }
            return target.size() < limit;
        });
    } else if (doc.scalarText(value, text)) {
        appendLines(fromUtf8(text), target, limit);
    }
    return true;
}

bool TJSONConfig::ReadTextList(const QString &path, QStringList &target, const QString &defaultValue,
                               int maxCount) const
{
    const int node = findForRead(*m_doc, path, true);
    // A missing value reads as a null does.
    return TextListOf(*m_doc, node >= 0 ? m_doc->nodeAt(node) : json::Node(), target, defaultValue, maxCount);
}

void TJSONConfig::WriteText(const QString &path, const QString &value)
{
    const std::vector<std::string> names = splitPath(path);
    const int object = objectForWrite(*m_doc, names, false, m_filename);
    if (object < 0)
        return;
    m_doc->setString(object, names.back(), value.toStdString());
    m_modified = true;
}

void TJSONConfig::WriteInteger(const QString &path, int value)
{
    const std::vector<std::string> names = splitPath(path);
    const int object = objectForWrite(*m_doc, names, false, m_filename);
    if (object < 0)
        return;
    m_doc->setInteger(object, names.back(), value);
    m_modified = true;
}

void TJSONConfig::WriteBoolean(const QString &path, bool value)
{
    const std::vector<std::string> names = splitPath(path);
    const int object = objectForWrite(*m_doc, names, false, m_filename);
    if (object < 0)
        return;
    m_doc->setBoolean(object, names.back(), value);
    m_modified = true;
}

void TJSONConfig::WriteTextList(const QString &path, const QStringList &value)
{
    const std::vector<std::string> names = splitPath(path);
    const int object = objectForWrite(*m_doc, names, true, m_filename);
    if (object < 0)
        return;
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(value.size()));
    for (const QString &text : value)
        texts.push_back(text.toStdString());
    m_doc->setStringList(object, names.back(), texts);
    m_modified = true;
}

void TJSONConfig::WriteObjectList(const QString &path, const std::vector<TextMembers> &objects)
{
    const std::vector<std::string> names = splitPath(path);
    const int object = objectForWrite(*m_doc, names, true, m_filename);
    if (object < 0)
        return;
    if (names.size() + 1 >= static_cast<std::size_t>(json::MaxDepth))
        throw StoreError(QStringLiteral("Unable to write to \"%1\": nesting deeper than %2 levels.")
                             .arg(m_filename)
                             .arg(json::MaxDepth));
    const int list = m_doc->emptyArrayForWrite(object, names.back());
    for (const TextMembers &members : objects) {
        const int element = m_doc->appendObject(list);
        for (const auto &[name, value] : members)
            m_doc->setString(element, name.toStdString(), value.toStdString());
    }
    m_modified = true;
}

bool TJSONConfig::RemoveMember(const QString &path)
{
    const std::vector<std::string> names = splitPath(path);
    if (names.empty())
        return false;
    int node = JsonDocument::Root;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        node = m_doc->member(node, names[i]);
        if (node < 0 || m_doc->kind(node) != JsonDocument::Kind::Object)
            return false;
    }
    if (m_doc->member(node, names.back()) < 0)
        return false;
    objectForWrite(*m_doc, names, false, m_filename);
    m_doc->removeMember(node, names.back());
    m_modified = true;
    return true;
}

bool TJSONConfig::HasObject(const QString &path) const
{
    const int node = findForRead(*m_doc, path, true);
    return node >= 0 && m_doc->kind(node) == Kind::Object;
}

void TJSONConfig::ObjectMemberNames(const QString &path, QStringList &target) const
{
    const std::vector<std::string> names = splitPath(path);
    int node = JsonDocument::Root;
    for (const std::string &name : names) {
        node = m_doc->member(node, name);
        if (node < 0 || m_doc->kind(node) != Kind::Object)
            return;
    }
    const int first = m_doc->firstChild(node);
    target.reserve(target.size() + static_cast<qsizetype>(m_doc->childCount(node)));
    std::string_view plain;
    for (int m = first; m >= 0; m = m_doc->next(m)) {
        if (m_doc->kind(m) != Kind::Object)
            continue;
        if (m_doc->plainName(m, plain))
            target.append(QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size())));
        else
            target.append(fromUtf8(m_doc->name(m)));
    }
}

void TJSONConfig::Flush()
{
    if (!m_modified)
        return;
    // A file that could not be read is never replaced by what little was made of it.
    if (!m_doc->loadFailure().empty())
        throw StoreError(QString::fromStdString(m_doc->loadFailure()));
    const QString cannotCreate = QStringLiteral("Unable to create file \"%1\"").arg(m_filename);
    const QFileInfo existing(m_filename);
    // Renaming over a file would replace it even when it is marked read-only.
    if (existing.exists() && !(existing.permissions() & QFileDevice::WriteOwner))
        throw StoreError(cannotCreate);
    WriteFileDurably(m_filename, [this](QIODevice &file) {
        FileSink sink(file);
        m_doc->write(sink, m_formatted);
        return sink.ok();
    });
    m_modified = false;
}

} // namespace tally
