/*
 * Moves interface texts between the translation table, the in-memory list m_items and Qt Linguist
 * TS files. Each parse yields a QXMLElement tree held by a unique_ptr whose deleter is
 * ReleaseElement, so every early return frees it. In this XML model an attribute is a named child
 * value: "tr" is read with GetChildValue and written with AddChild. A typical flow imports TS
 * files into a node list with getTextFromTsFile, merges it with addTranslateNode, writes it with
 * saveTranslateFile, and QTKTranslator later reads it back with readTranslateFile.
 */
#include "QTKTranslateFile.h"

#include "QLanguageList.h"
#include "TKModules/QTKXmlDocument/QXMLElement.h"

#include <QFileInfo>
#include <QSet>

#include <memory>

namespace {

using ElementTree = std::unique_ptr<QXMLElement, void (*)(QXMLElement*)>;

ElementTree readTree(const QString& path)
{
    // unique_ptr calls ReleaseElement only on a non-null tree, so a file that fails to parse needs
    // no cleanup.
    return ElementTree(QXMLElement::CreateElementByFile(path), &QXMLElement::ReleaseElement);
}

// The text an element holds (its nameless child), empty for none or a null element.
QString textOf(const QXMLElement* element)
{
    const QXMLElement* text = element ? element->GetChild(QString()) : nullptr;
    return text ? text->GetValue().Value() : QString();
}

QString attributeOf(const QXMLElement* element, const char* name)
{
    // The element must not be null; a missing attribute gives the empty value.
    return element->GetChildValue(QLatin1String(name)).Value();
}

QXMLElement* addTextElement(QXMLElement* parent, const QString& name, const QString& text)
{
    // The element has no value of its own; its text sits in a "tr" child, which is written as the
    // tr attribute.
    QXMLElement* element = parent->AddChild(name, QNodeValue(QNodeValue::VT_NONE));
    element->AddChild(QStringLiteral("tr"), QNodeValue(text));
    return element;
}

// TS messages worth importing: not dropped from the code ("vanished") and used
// by code, not only by form files, when only code texts are asked for.
bool isCodeMessage(const QXMLElement* message)
{
    // Example: locations "main.ui" and "dialog.cpp" pass, while only "main.ui" fails. A message
    // with no location fails, and any translation marked vanished fails.
    for (const QXMLElement* translation : message->GetChildren(QStringLiteral("translation"))) {
        if (attributeOf(translation, "type") == QLatin1String("vanished"))
            return false;
    }
    for (const QXMLElement* location : message->GetChildren(QStringLiteral("location"))) {
        if (!attributeOf(location, "filename").endsWith(QLatin1String(".ui")))
            return true;
    }
    return false;
}

// Calls take(message) for every message of every context that passes the filter.
template <typename Take>
void forEachTsMessage(const QXMLElement* root, bool codeTextsOnly, Take&& take)
{
    for (const QXMLElement* context : root->GetChildren(QStringLiteral("context"))) {
        for (const QXMLElement* message : context->GetChildren(QStringLiteral("message"))) {
            if (!codeTextsOnly || isCodeMessage(message))
                take(message);
        }
    }
}

} // namespace

bool QTKTranslateFile::readTranslateFile(const QString& path)
{
    const ElementTree root = readTree(path);
    if (!root)
        return false;
    // The table is cleared only after the file parsed, so a failed read keeps the previous items.
    m_items.clear();
    for (const QXMLElement* item : root->GetChildren(QStringLiteral("Item"))) {
        QTKTranslateNode node;
        for (int i = 0; i < item->GetChildCount(); ++i) {
            const QXMLElement* child = item->GetChildAt(i);
            const QString name = child->GetName();
            // The nameless child is the element's text, not a language, so it is skipped.
            if (name.isEmpty())
                continue;
            const QString text = attributeOf(child, "tr");
            if (name == QLatin1String("Text")) {
                node.key = text;
                node.text = text;
            } else {
                // Language names are lowercased, so <DE tr="x"/> is stored under "de"; a repeated
                // name keeps the later value.
                node.translations.insert(name.toLower(), text);
            }
        }
        // An item with no Text child or an empty one is dropped.
        if (!node.key.isEmpty())
            m_items.append(node);
    }
    return true;
}

bool QTKTranslateFile::saveTranslateFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const ElementTree root(QXMLElement::CreateElementByName(QStringLiteral("tr")), &QXMLElement::ReleaseElement);
    root->AddChild(QStringLiteral("version"), QNodeValue(QStringLiteral("1.0")));
    for (const QTKTranslateNode& node : qAsConst(m_items)) {
        QXMLElement* item = root->AddChild(QStringLiteral("Item"), QNodeValue(QNodeValue::VT_NONE));
        addTextElement(item, QStringLiteral("Text"), node.text);
        // QMap iterates in key order, so each item's languages are written sorted by code.
        for (auto it = node.translations.cbegin(); it != node.translations.cend(); ++it)
            addTextElement(item, it.key(), it.value());
    }
    // Unlike a plain export, a maintainer must learn that the table was not written.
    return root->ExportXmlFile(path);
}

void QTKTranslateFile::addTranslateNode(QVector<QTKTranslateNode> nodes)
{
    // Each incoming node whose key matches an existing item is merged into it and removed, and all
    // that remain, including nodes with empty keys, are appended at the end. Example: item
    // {"Open", de "Öffnen"} merged with {"Open", de "", jp "x"} keeps de and gains jp.
    for (QTKTranslateNode& item : m_items) {
        for (int i = 0; i < nodes.size();) {
            const QTKTranslateNode& node = nodes[i];
            if (node.key.isEmpty() || node.key != item.key) {
                ++i;
                continue;
            }
            // An empty text never wipes out a translation that is there.
            for (auto it = node.translations.cbegin(); it != node.translations.cend(); ++it) {
                // An empty value is inserted only when that language has no entry yet.
                if (!(it.value().isEmpty() && item.translations.contains(it.key())))
                    item.translations.insert(it.key(), it.value());
            }
            // The index is not advanced after a removal, because the next node has moved into slot
            // i.
            nodes.remove(i);
        }
    }
    m_items += nodes;
}

QVector<QTKTranslateNode> QTKTranslateFile::getContextList() const
{
    return m_items;
}

QVector<QTKTranslateLanguage> QTKTranslateFile::getLanguageList() const
{
    return m_languages;
}

QStringList QTKTranslateFile::getTextFromTsFile(const QString& tsPath, bool codeTextsOnly)
{
    const ElementTree root = readTree(tsPath);
    if (!root)
        return QStringList();
    QSet<QString> sources;
    forEachTsMessage(root.get(), codeTextsOnly, [&](const QXMLElement* message) {
        const QString source = textOf(message->GetChild(QStringLiteral("source")));
        if (!source.isEmpty())
            sources.insert(source);
    });
    // The set drops repeated sources, and the order of the returned list is unspecified.
    return sources.values();
}

void QTKTranslateFile::getTextFromTsFile(QVector<QTKTranslateNode>& nodes, const QString& tsPath, bool codeTextsOnly)
{
    const ElementTree root = readTree(tsPath);
    if (!root)
        return;
    const QString fileName = QFileInfo(tsPath).fileName();
    // Example: "German.ts" and "German.old.ts" both give "German"; a name without a dot is used
    // whole, because left(-1) returns the whole string.
    const QString code = getCodeName(fileName.left(fileName.indexOf(QLatin1Char('.'))));
    if (code.isEmpty())
        return;

    QMap<QString, QString> pairs;
    forEachTsMessage(root.get(), codeTextsOnly, [&](const QXMLElement* message) {
        const QString source = textOf(message->GetChild(QStringLiteral("source")));
        if (!source.isEmpty())
            pairs.insert(source, textOf(message->GetChild(QStringLiteral("translation"))));
    });

    for (QTKTranslateNode& node : nodes) {
        // Erasing the pair means only the first node with a matching key gets the translation.
        const auto pair = pairs.find(node.key);
        if (pair == pairs.end())
            continue;
        node.translations.insert(code, pair.value());
        pairs.erase(pair);
    }
    // The sources that matched no node become new nodes, appended in QMap key order.
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        QTKTranslateNode node;
        node.key = it.key();
        node.text = it.key();
        node.translations.insert(code, it.value());
        nodes.append(node);
    }
}

QString getCodeName(const QString& languageName)
{
    const QLanguageEntry* entry = QLanguageList::shipped().ofTypeName(languageName);
    return entry ? entry->code : QString();
}
