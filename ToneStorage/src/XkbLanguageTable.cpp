/*
 * Streams a rules file into a map from layout and variant to language code, then answers lookups
 * from that map. load advances the reader and hands over to LayoutParser at each layout element;
 * the parser shares that reader and table, and each of its methods consumes the element it was
 * entered on. Codes stay as listed in the file, and shortLanguageCode shortens them as a separate
 * step.
 */
#include "XkbLanguageTable.h"

#include <QFile>
#include <QXmlStreamReader>

#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>

namespace tone {
namespace {

/// One <layout> element: its name and languages, and those of its variants.
struct LayoutParser {
    XkbLanguageTable& table;
    QXmlStreamReader& xml;

    /// Reads the <configItem> that follows: its <name> and first <iso639Id>.
    std::pair<std::string, std::string> configItem() {
        std::string name, language;
        // The call returns false at the end tag of the current element, so each child has to be
        // read or skipped to its own end; otherwise the loop would descend into the child.
        while (xml.readNextStartElement()) {
            if (xml.name() == u"name") {
                name = xml.readElementText().trimmed().toStdString();
            } else if (xml.name() == u"languageList") {
                while (xml.readNextStartElement()) {
                    // Later codes are read too, although only the first is kept, to move the
                    // reader past them.
                    const auto code = xml.readElementText().trimmed().toStdString();
                    if (language.empty()) language = code;
                }
            } else {
                xml.skipCurrentElement();
            }
        }
        return {name, language};
    }

    void layout() {
        std::string layoutName;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"configItem") {
                auto [name, language] = configItem();
                layoutName = name;
                if (!language.empty()) table.add(name, "", language);
            } else if (xml.name() == u"variantList") {
                // Needs the layout's configItem to have come first, since that is what sets
                // layoutName.
                variants(layoutName);
            } else {
                xml.skipCurrentElement();
            }
        }
    }

    void variants(const std::string& layoutName) {
        while (xml.readNextStartElement()) {
            if (xml.name() != u"variant") {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() != u"configItem") {
                    xml.skipCurrentElement();
                    continue;
                }
                auto [name, language] = configItem();
                // A variant without languages gets no entry, which lets language() fall back to
                // the layout's.
                if (!language.empty() && !name.empty()) table.add(layoutName, name, language);
            }
        }
    }
};

std::map<std::string, std::string, std::less<>> buildShortCodes() {
    std::map<std::string, std::string, std::less<>> codes;
    for (const char* const* language = uloc_getISOLanguages(); *language; ++language) {
        const std::string two = *language;
        // Languages that ICU lists with three letters have no short form to map to.
        if (two.size() != 2) continue;
        codes.emplace(uloc_getISO3Language(two.c_str()), two);
    }
    // ISO 639-2 bibliographic codes, which ICU does not list.
    static const std::pair<const char*, const char*> bibliographic[] = {
        {"alb", "sq"}, {"arm", "hy"}, {"baq", "eu"}, {"bur", "my"}, {"chi", "zh"}, {"cze", "cs"},
        {"dut", "nl"}, {"fre", "fr"}, {"geo", "ka"}, {"ger", "de"}, {"gre", "el"}, {"ice", "is"},
        {"mac", "mk"}, {"mao", "mi"}, {"may", "ms"}, {"per", "fa"}, {"rum", "ro"}, {"slo", "sk"},
        {"tib", "bo"}, {"wel", "cy"}};
    // These add second spellings: "deu" comes from ICU and "ger" from this list, and both lead to
    // "de". emplace would keep ICU's entry if a code occurred in both.
    for (const auto& [three, two] : bibliographic) codes.emplace(three, two);
    return codes;
}

}  // namespace

std::optional<XkbLanguageTable> XkbLanguageTable::load(const std::filesystem::path& rulesFile) {
    QFile file(QString::fromStdString(rulesFile.string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    XkbLanguageTable table;
    QXmlStreamReader xml(&file);
    LayoutParser parser{table, xml};
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"layout") parser.layout();
    }
    // A parse error also ends the loop, so a truncated file gives no table rather than a partial
    // one.
    if (xml.hasError()) return std::nullopt;
    return table;
}

std::optional<std::string> XkbLanguageTable::language(std::string_view layout, std::string_view variant) const {
    if (!variant.empty()) {
        // With "ger" stored for layout "ch" and "fre" for its variant "fr", asking for "fr" gives
        // "fre" and an unlisted variant gives "ger".
        auto found = languages_.find(std::pair<std::string, std::string>(layout, variant));
        if (found != languages_.end()) return found->second;
    }
    auto found = languages_.find(std::pair<std::string, std::string>(layout, ""));
    if (found == languages_.end()) return std::nullopt;
    return found->second;
}

void XkbLanguageTable::add(std::string layout, std::string variant, std::string language) {
    // emplace leaves an existing entry alone, so the first of duplicate entries wins.
    languages_.emplace(std::pair{std::move(layout), std::move(variant)}, std::move(language));
}

std::string shortLanguageCode(std::string_view code) {
    static const auto shortCodes = buildShortCodes();
    std::string lower(code);
    // The unsigned char parameter matters: tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    auto found = shortCodes.find(lower);
    // "GER" is lowered to "ger" and gives "de"; a code without an entry, such as "de", comes back
    // lower-cased.
    return found == shortCodes.end() ? lower : found->second;
}

}  // namespace tone
