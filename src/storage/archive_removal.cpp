#include "storage/archive_removal.h"

#include "storage/archive_list.h"
#include "storage/durable_file.h"
#include "storage/json_config.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace tally {

namespace {

// Walks the text of a document the store has already read without error, far enough to
// find where each member of the root object begins and ends. It knows the dialect's
// comments and single-quoted strings; everything else is the store's business.
class RootMembers
{
public:
    struct Member
    {
        qsizetype nameStart; // the name's opening quote
        qsizetype valueEnd; // just past the value
        QByteArray name; // as written between the quotes
        bool isObject;
    };

    explicit RootMembers(const QByteArray &text) : m_text(text) { }

    // False when the text is not the object it should be.
    bool read(qsizetype &open, qsizetype &close, std::vector<Member> &members)
    {
        skipSpace();
        if (peek() != '{')
            return false;
        open = m_pos++;
        for (;;) {
            skipSpace();
            if (peek() == '}') {
                close = m_pos;
                return true;
            }
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            Member member;
            member.nameStart = m_pos;
            if (!skipString())
                return false;
            member.name = m_text.mid(member.nameStart + 1, m_pos - member.nameStart - 2);
            skipSpace();
            if (peek() != ':')
                return false;
            ++m_pos;
            skipSpace();
            member.isObject = peek() == '{';
            if (!skipValue())
                return false;
            member.valueEnd = m_pos;
            members.push_back(member);
        }
    }

private:
    char peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : '\0'; }

    void skipSpace()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == '/') {
                const qsizetype end = m_text.indexOf('\n', m_pos);
                m_pos = end < 0 ? m_text.size() : end + 1;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == '*') {
                const qsizetype end = m_text.indexOf("*/", m_pos + 2);
                m_pos = end < 0 ? m_text.size() : end + 2;
            } else {
                return;
            }
        }
    }

    bool skipString()
    {
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return false;
        for (++m_pos; m_pos < m_text.size(); ++m_pos) {
            const char c = m_text.at(m_pos);
            if (c == '\\') {
                ++m_pos;
            } else if (c == quote) {
                ++m_pos;
                return true;
            }
        }
        return false;
    }

    bool skipValue()
    {
        int depth = 0;
        do {
            skipSpace();
            const char c = peek();
            if (c == '\0')
                return false;
            if (c == '"' || c == '\'') {
                if (!skipString())
                    return false;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;
            else if (depth == 0 && c == ',')
                return false;
            ++m_pos;
            if (depth == 0 && c != '}' && c != ']') {
                // A number or literal runs on to the next delimiter.
                while (m_pos < m_text.size() && !QByteArrayView(",}] \t\r\n/").contains(m_text.at(m_pos)))
                    ++m_pos;
            }
        } while (depth > 0);
        return true;
    }

    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

QStringList ObjectNames(const QString &file)
{
    TJSONConfig store;
    store.setFilename(file);
    return ArchivedNames(store);
}

} // namespace

bool DeleteInvoice(const QString &archiveFile, int number)
{
    QStringList expected = ObjectNames(archiveFile);
    const QString key = QString::number(number);
    if (!expected.removeOne(key))
        return false;

    const QString cannotCreate = QStringLiteral("Unable to create file \"%1\"").arg(archiveFile);
    const QString scratch = archiveFile + QStringLiteral(".deleting");
    {
        QByteArray text;
        {
            QFile file(archiveFile);
            if (!file.open(QIODevice::ReadOnly))
                throw StoreError(QStringLiteral("Unable to open file \"%1\"").arg(archiveFile));
            text = file.readAll();
        }
        qsizetype open = 0;
        qsizetype close = 0;
        std::vector<RootMembers::Member> members;
        if (!RootMembers(text).read(open, close, members))
            throw StoreError(cannotCreate);
        const QByteArray wanted = key.toUtf8();
        auto found = std::find_if(members.begin(), members.end(),
                                  [&](const RootMembers::Member &m) { return m.isObject && m.name == wanted; });
        if (found == members.end())
            throw StoreError(cannotCreate);
        // The member goes with the comma that joined it to its neighbour.
        if (members.size() == 1)
            text.remove(open + 1, close - open - 1);
        else if (found != members.begin())
            text.remove((found - 1)->valueEnd, found->valueEnd - (found - 1)->valueEnd);
        else
            text.remove(found->nameStart, (found + 1)->nameStart - found->nameStart);
        WriteFileDurably(scratch, text);
    }
    // The cut is only trusted once the store reads the result as the archive less one invoice.
    bool same = false;
    try {
        same = ObjectNames(scratch) == expected;
    } catch (const StoreError &) {
    }
    const QFileInfo existing(archiveFile);
    if (!same || !(existing.permissions() & QFileDevice::WriteOwner)
        || std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(archiveFile).constData()) != 0) {
        QFile::remove(scratch);
        throw StoreError(cannotCreate);
    }
    SyncFolderOf(archiveFile);
    return true;
}

} // namespace tally
