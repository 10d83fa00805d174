#pragma once

#include "storage/json_nodes.h"
#include "storage/store_error.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace tally {

class JsonDocument;

// The path-keyed JSON store through which every file of the program is read and written.
// A store lives for one operation: create it, set the file (which loads it), read or write,
// then Flush() to write a modified document. Failures raise StoreError with the user's message.
// The destructor never writes: a store abandoned by an error leaves its file as it was.
class TJSONConfig
{
public:
    TJSONConfig();
    ~TJSONConfig();
    TJSONConfig(const TJSONConfig &) = delete;
    TJSONConfig &operator=(const TJSONConfig &) = delete;

    // Loads the file; a missing file leaves the document empty.
    void setFilename(const QString &path);
    QString filename() const;
    void setFormatted(bool formatted);
    bool modified() const;

    QString ReadText(const QString &path, const QString &defaultValue) const;
    int ReadInteger(const QString &path, int defaultValue) const;
    bool ReadBoolean(const QString &path, bool defaultValue) const;
    // Empties target and fills it with at most maxCount texts (any number when negative); the
    // rest of a longer list is not even read. Returns whether the path was found.
    bool ReadTextList(const QString &path, QStringList &target, const QString &defaultValue, int maxCount = -1) const;

    void WriteText(const QString &path, const QString &value);
    void WriteInteger(const QString &path, int value);
    void WriteBoolean(const QString &path, bool value);
    void WriteTextList(const QString &path, const QStringList &value);
    // A list of objects whose members are texts, each object's members in the order given.
    using TextMembers = std::vector<std::pair<QString, QString>>;
    void WriteObjectList(const QString &path, const std::vector<TextMembers> &objects);
    // Takes the member at path out of its object; false when there is none.
    bool RemoveMember(const QString &path);

    // Whether the path names an object.
    bool HasObject(const QString &path) const;
    // Appends the names of the object-valued members of the object at path, in member order.
    void ObjectMemberNames(const QString &path, QStringList &target) const;

    // The loaded document itself, for a reader that walks it rather than looking up paths.
    JsonDocument &document() const { return *m_doc; }

    // Writes the whole document atomically when it was modified, then clears the flag.
    void Flush();

private:
    std::unique_ptr<JsonDocument> m_doc;
    QString m_filename;
    bool m_formatted = false;
    bool m_modified = false;
};

// TJSONConfig's ReadText and ReadTextList for a value reached by walking the document rather
// than by a path: a node a LoadWatcher was shown, or a child. TextListOf returns false, with
// the default's lines, for a null, which reads as missing.
QString TextOf(const JsonDocument &doc, const json::Node &value, const QString &defaultValue);
bool TextListOf(const JsonDocument &doc, const json::Node &value, QStringList &target, const QString &defaultValue,
                int maxCount = -1);

// Loads a file into a new document as TJSONConfig::setFilename does, with the same errors.
// With a watcher the document keeps none of the file's members: the watcher is shown them as
// the load passes, and reads what it wants of them through doc at once.
void LoadJsonFile(const QString &path, JsonDocument &doc, json::LoadWatcher *watcher = nullptr);

} // namespace tally
