// libFuzzer entry for the JSON reader and writer: any input either fails with a syntax
// error inside the text, or loads; what is written from it then loads again and is
// written again byte for byte the same.

#include "storage/json_document.h"

#include <cstdlib>
#include <cstring>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    for (bool formatted : {true, false}) {
        for (bool edit : {false, true}) {
            const std::string once = written(text, size, formatted, edit);
            if (once.empty())
                continue;
            const std::string twice = written(once.data(), once.size(), formatted, false);
            check(twice == once);
        }
    }
    return 0;
}
