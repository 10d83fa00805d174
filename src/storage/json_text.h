#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace tally {

// A walk over the text of a document that the store has already read without error: where
// the members of an object begin and end, and the values of single members, without
// building a document. It knows the dialect's comments and single-quoted strings; judging
// whether a text is well formed stays the store's business.
class JsonText
{
public:
    struct Member
    {
        qsizetype nameStart; // the opening quote of the name
        QByteArrayView name; // as written between the quotes
        qsizetype valueStart;
        qsizetype valueEnd; // just past the value
        char kind() const { return first; }
        char first; // the value's first character: '{', '[', a quote, or that of a number or literal
    };

    explicit JsonText(QByteArrayView text) : m_text(text) { }

    // Where the top-level value starts; -1 when there is none.
    qsizetype start() const;
    char charAt(qsizetype p) const { return p >= 0 && p < m_text.size() ? m_text[p] : '\0'; }

    // Steps to the next member of an object: p is just past its "{" or past the value of
    // the member before. Fills in member up to where its value starts and moves p there.
    // False at the object's end (p then at its "}"), or when the text is not a member there
    // (p then -1).
    bool nextMember(qsizetype &p, Member &member) const;
    // Past the value that starts at p; -1 when there is none.
    qsizetype skipValue(qsizetype p) const;

    // Calls visit(member) for each member of the object whose "{" is at open, in order.
    // Returns the position of its "}", or -1 when the text is not an object there.
    template<typename Visit> qsizetype members(qsizetype open, Visit visit) const
    {
        if (open < 0 || open >= m_text.size() || m_text[open] != '{')
            return -1;
        qsizetype p = open + 1;
        Member member;
        while (nextMember(p, member)) {
            member.valueEnd = p = skipValue(p);
            if (p < 0)
                return -1;
            visit(member);
        }
        return p;
    }

    // The text of a single value as ReadText gives it: a string decoded, a number or literal
    // as written. False for null, objects and arrays, which ReadText passes over.
    bool text(const Member &member, QString &out) const;
    // The entries ReadTextList gives for an array or a single value.
    QStringList list(const Member &member) const;
    // list(member).value(index), without decoding the other entries.
    QString listEntry(const Member &member, qsizetype index) const;
    // The first line of text(member): up to its first CR or LF.
    bool firstLine(const Member &member, QString &out) const;

private:
    qsizetype skipSpace(qsizetype p) const;
    // Past the string whose quote is at p; -1 when there is no string there.
    qsizetype skipString(qsizetype p) const;
    bool scalar(qsizetype start, qsizetype end, QString &out) const;

    QByteArrayView m_text;
};

} // namespace tally
