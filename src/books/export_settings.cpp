/*
 * Keeps one export mapping per format in a JSON file, each under a root member named by the
 * format's word. FormatKey supplies that word to the command-line reader, the loader and the saver
 * alike, so a changed word would also orphan mappings already stored. Loading and saving each open
 * the file through a store of their own and share no state between calls. Both run inside OnFile,
 * which ties a failure to the file's name.
 */
#include "books/export_settings.h"

#include "storage/json_config.h"
#include "storage/json_document.h"
#include "storage/shared_texts.h"
#include "storage/store_error.h"

#include <string>

namespace tally {

namespace {

using Kind = JsonDocument::Kind;

// Typed words and stored members are looked up through this list alone: a format left out of it
// could be saved but neither chosen by word nor loaded again.
constexpr ExportFormat Formats[] = {ExportFormat::Register, ExportFormat::Xero, ExportFormat::QuickBooks};

// The format's word on the command line and its member in Export.json.
QString FormatKey(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Register:
        return QStringLiteral("register");
    case ExportFormat::Xero:
        return QStringLiteral("xero");
    case ExportFormat::QuickBooks:
        return QStringLiteral("quickbooks");
    }
    // The cases cover the whole enum, so only a value cast from outside it gets here.
    return QString();
}

// On false, text keeps what it held, so callers may ignore the result and keep their default.
bool ReadString(const JsonDocument &doc, int node, QString &text)
{
    std::string utf8;
    if (doc.kind(node) != Kind::String || !doc.scalarText(doc.nodeAt(node), utf8))
        return false;
    text = FromUtf8(utf8);
    return true;
}

// A member of the wrong kind leaves its field empty: "account": 200, a number, gives an empty
// accountCode, while "account": "200" gives 200.
ExportMapping ReadMapping(JsonDocument &doc, int object)
{
    ExportMapping mapping;
    for (int member = doc.firstChild(object); member >= 0; member = doc.next(member)) {
        const std::string name = doc.name(member);
        if (name == "account") {
            ReadString(doc, member, mapping.accountCode);
        } else if (name == "no_tax") {
            ReadString(doc, member, mapping.noTaxCode);
        } else if (name == "tax_codes" && doc.kind(member) == Kind::Object) {
            for (int code = doc.firstChild(member); code >= 0; code = doc.next(code)) {
                QString text;
                // An entry that is no string adds no key, so the tax counts as unmapped and not as
                // mapped to an empty code.
                if (ReadString(doc, code, text))
                    mapping.taxCodes[FromUtf8(doc.name(code))] = text;
            }
        }
    }
    return mapping;
}

} // namespace

bool ReadExportFormat(const QString &text, ExportFormat &format)
{
    // The whole text must match: "XERO" gives Xero, but "xero " with a trailing space is refused.
    for (const ExportFormat candidate : Formats) {
        if (text.compare(FormatKey(candidate), Qt::CaseInsensitive) == 0) {
            format = candidate;
            return true;
        }
    }
    return false;
}

QString ExportFormatText(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Register:
        return QStringLiteral("Tallyvane register");
    case ExportFormat::Xero:
        return QStringLiteral("Xero");
    case ExportFormat::QuickBooks:
        return QStringLiteral("QuickBooks Online");
    }
    return QString();
}

QString ExportSettingsFile(const QString &configFolder)
{
    return configFolder + QStringLiteral("Export.json");
}

ExportSettings LoadExportSettings(const QString &file)
{
    return OnFile(file, [&] {
        TJSONConfig store;
        store.setFilename(file);
        JsonDocument &doc = store.document();
        ExportSettings settings;
        for (const ExportFormat format : Formats) {
            // An absent member leaves the format out of mappings, so has() is false; an empty
            // object still adds an entry, with empty codes.
            const int object = doc.member(JsonDocument::Root, FormatKey(format).toStdString());
            if (object >= 0 && doc.kind(object) == Kind::Object)
                settings.mappings[format] = ReadMapping(doc, object);
        }
        return settings;
    });
}

void SaveExportMapping(const QString &file, ExportFormat format, const ExportMapping &mapping)
{
    OnFile(file, [&] {
        TJSONConfig store;
        store.setFormatted(true);
        store.setFilename(file);
        const QString key = FormatKey(format);
        JsonDocument &doc = store.document();
        // The member is written whole, so that a tax name the user no longer maps is forgotten.
        doc.markChanged(JsonDocument::Root);
        doc.removeMember(JsonDocument::Root, key.toStdString());
        // These writes create the member anew after its removal, so they must come before the
        // lookup of object below.
        store.WriteText(key + QStringLiteral("/account"), mapping.accountCode);
        store.WriteText(key + QStringLiteral("/no_tax"), mapping.noTaxCode);
        // Tax names are member names of their own: written through the document, since a path
        // would read the "/" of a name such as "GST/HST" as a step.
        const int object = doc.member(JsonDocument::Root, key.toStdString());
        const int codes = doc.objectForWrite(object, "tax_codes");
        for (const auto &[name, code] : mapping.taxCodes)
            doc.setString(codes, name.toStdString(), code.toStdString());
        store.Flush();
    });
}

} // namespace tally
