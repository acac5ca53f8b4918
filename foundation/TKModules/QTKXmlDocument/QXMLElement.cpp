/*
 * Converts between TinyXML trees and QXMLElement trees, in which attributes and leading text are
 * stored as child nodes beside child elements. Reading parses a buffer or file with TinyXML and
 * copies its root element recursively; writing rebuilds a TinyXML element from the tree, dropping
 * names that fail isXmlNameRule, and prints it with four-blank indents either into a string or
 * into a file replaced in one step. Each node owns its children and deletes them with itself, so a
 * tree handed out by the Create functions is freed with ReleaseElement.
 */
#include "QXMLElement.h"

#include "QFileUtil.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <memory>
#include <mutex>

#include <tinyxml.h>

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
const char kIndent[] = "    ";

// TinyXML folds runs of blanks in text by default, which would change
// stored values such as folder names; keep text exactly as written.
void keepWhiteSpace()
{
    // TinyXML keeps this setting globally, so it is set once before the first parse and holds for
    // every parse after it.
    static std::once_flag once;
    std::call_once(once, [] { TiXmlBase::SetCondenseWhiteSpace(false); });
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string toUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The node as text, four blanks a level, one line per node.
std::string printed(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    printer.SetIndent(kIndent);
    printer.SetLineBreak("\n");
    node.Accept(&printer);
    return printer.Str();
}

// Only the root element is copied; the declaration and comments around it are dropped, and a
// document with no element gives null.
QXMLElement* treeOfFirstElement(const TiXmlDocument& document)
{
    const TiXmlElement* root = document.RootElement();
    return root ? new QXMLElement(root) : nullptr;
}

} // namespace

QXMLElement::QXMLElement(const QString& name, const QNodeValue& value) : m_name(name), m_value(value) {}

// Attributes become leaf children in source order, tagged VT_STRING by the QString constructor, so
// IsAttribute holds for them when the tree is written again.
QXMLElement::QXMLElement(const TiXmlElement* element) : m_value(QNodeValue::VT_NONE)
{
    if (!element)
        return;
    m_name = fromUtf8(element->ValueStr());
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
        AddChild(fromUtf8(attribute->NameTStr()), QNodeValue(fromUtf8(attribute->ValueStr())));

    // Only text that stands first is kept; the layer has no place for mixed content.
    const TiXmlNode* first = element->FirstChild();
    // Empty leading text adds no child; a text child, when present, sits after the attributes and
    // before the elements.
    if (first && first->ToText() && !first->ValueStr().empty())
        AddChild(QString(), QNodeValue(fromUtf8(first->ValueStr())));

    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        m_children.append(new QXMLElement(child));
}

// Every child is copied recursively, so the copy and the source share no nodes.
QXMLElement::QXMLElement(const QXMLElement* source) : m_value(QNodeValue::VT_NONE)
{
    if (!source)
        return;
    m_name = source->m_name;
    m_value = source->m_value;
    for (const QXMLElement* child : source->m_children)
        m_children.append(new QXMLElement(child));
}

QXMLElement::~QXMLElement()
{
    qDeleteAll(m_children);
}

QXMLElement* QXMLElement::CreateElementByName(const QString& name)
{
    return new QXMLElement(name, QNodeValue(QNodeValue::VT_NONE));
}

QXMLElement* QXMLElement::CreateElementByAttribute(const QString& name, const QNodeValue& value)
{
    return new QXMLElement(name, value);
}

QXMLElement* QXMLElement::CreateElementByBuffer(const QString& xml)
{
    keepWhiteSpace();
    TiXmlDocument document;
    document.Parse(xml.toUtf8().constData(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
        return nullptr;
    return treeOfFirstElement(document);
}

QXMLElement* QXMLElement::CreateElementByFile(const QString& path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return nullptr;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(QFile::encodeName(path).constData(), "rb"),
                                                 &std::fclose);
    if (!file)
        return nullptr;
    keepWhiteSpace();
    TiXmlDocument document;
    if (!document.LoadFile(file.get()))
        return nullptr;
    return treeOfFirstElement(document);
}

void QXMLElement::ReleaseElement(QXMLElement* element)
{
    delete element;
}

QString QXMLElement::GetName() const
{
    return m_name;
}

bool QXMLElement::SetName(const QString& name)
{
    m_name = name;
    return true;
}

QNodeValue QXMLElement::GetValue() const
{
    return m_value;
}

bool QXMLElement::SetValue(const QNodeValue& value)
{
    // A named node that is not an attribute, such as an element with children or with a VT_NONE
    // value, refuses a value; attributes and unnamed text nodes accept one.
    if (!IsAttribute() && !m_name.isEmpty())
        return false;
    m_value = value;
    return true;
}

bool QXMLElement::InitXmlElement(const QString& name, const QNodeValue& value)
{
    m_name = name;
    m_value = value;
    return true;
}

bool QXMLElement::IsAttribute() const
{
    // A childless "id" with a VT_STRING value is an attribute; once it gets a child it counts as
    // an element instead.
    return m_children.isEmpty() && !m_name.isEmpty() && m_value.Type() != QNodeValue::VT_NONE;
}

bool QXMLElement::IsElement() const
{
    // An unnamed childless node is neither attribute nor element; writeInto writes it as text.
    return !m_children.isEmpty() || (!m_name.isEmpty() && m_value.Type() == QNodeValue::VT_NONE);
}

int QXMLElement::GetChildCount() const
{
    return m_children.size();
}

QXMLElement* QXMLElement::GetChildAt(int index) const
{
    return index >= 0 && index < m_children.size() ? m_children[index] : nullptr;
}

QXMLElement* QXMLElement::GetChild(const QString& name) const
{
    return GetChildArrayIndexOf(name, 0);
}

QList<QXMLElement*> QXMLElement::GetChildren(const QString& name) const
{
    QList<QXMLElement*> named;
    for (QXMLElement* child : m_children) {
        if (child->m_name == name)
            named.append(child);
    }
    return named;
}

int QXMLElement::GetChildArraySize(const QString& name) const
{
    int count = 0;
    for (const QXMLElement* child : m_children) {
        if (child->m_name == name)
            ++count;
    }
    return count;
}

QXMLElement* QXMLElement::GetChildArrayIndexOf(const QString& name, int n) const
{
    if (n < 0 || n >= m_children.size())
        return nullptr;
    for (QXMLElement* child : m_children) {
        // Counts n down over children of that name: with children a, b, a and n = 1 the second a
        // is returned.
        if (child->m_name == name && n-- == 0)
            return child;
    }
    return nullptr;
}

QNodeValue QXMLElement::GetChildValue(const QString& name) const
{
    const QXMLElement* child = GetChild(name);
    // A missing child gives an empty VT_STRING value, so isEmpty is true and isNull is false.
    return child ? child->m_value : QNodeValue(QStringLiteral(""));
}

bool QXMLElement::AddChild(QXMLElement* child, bool copy)
{
    if (!child)
        return false;
    // With copy the caller keeps child and must free it; without copy this element takes ownership
    // and deletes it on removal or destruction.
    m_children.append(copy ? new QXMLElement(static_cast<const QXMLElement*>(child)) : child);
    return true;
}

QXMLElement* QXMLElement::AddChild(const QString& name, const QNodeValue& value)
{
    auto* child = new QXMLElement(name, value);
    m_children.append(child);
    return child;
}

bool QXMLElement::RemoveChild(QXMLElement* child, bool release)
{
    const int index = child ? m_children.indexOf(child) : -1;
    if (index < 0)
        return false;
    m_children.remove(index);
    // Without release the removed child passes back to the caller, who must free it.
    if (release)
        delete child;
    return true;
}

bool QXMLElement::RemoveChild(const QString& name, bool firstOnly)
{
    bool removed = false;
    // i advances only past children that do not match, because RemoveChildAt shifts the next child
    // into slot i.
    for (int i = 0; i < m_children.size();) {
        if (m_children[i]->m_name != name) {
            ++i;
            continue;
        }
        RemoveChildAt(i);
        removed = true;
        if (firstOnly)
            break;
    }
    return removed;
}

bool QXMLElement::RemoveChildAt(int index)
{
    if (index < 0 || index >= m_children.size())
        return false;
    delete m_children.takeAt(index);
    return true;
}

bool QXMLElement::Clear()
{
    qDeleteAll(m_children);
    m_children.clear();
    return true;
}

bool QXMLElement::isXmlNameRule(const QString& name) const
{
    // Passes a trimmed name that starts with an ASCII letter, holds no blank and does not start
    // with xml, Xml or XML: "Id" passes, while "_id", "1a" and "xmlns" are refused.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char(' ')))
        return false;
    for (const char* reserved : {"xml", "Xml", "XML"}) {
        if (trimmed.startsWith(QLatin1String(reserved)))
            return false;
    }
    const QChar first = trimmed.at(0);
    return (first >= QLatin1Char('A') && first <= QLatin1Char('Z'))
           || (first >= QLatin1Char('a') && first <= QLatin1Char('z'));
}

bool QXMLElement::FindAttribute(const QString& name) const
{
    for (const QXMLElement* child : m_children) {
        if (child->m_name == name && child->IsAttribute())
            return true;
    }
    return false;
}

void QXMLElement::writeInto(TiXmlElement* target) const
{
    // Attributes and text first, then child elements: XML puts attributes in the
    // start tag, and text that stands first is the only text the reader keeps.
    for (const QXMLElement* child : m_children) {
        if (child->IsAttribute()) {
            // An attribute whose name is refused is left out of the output without any error.
            if (isXmlNameRule(child->m_name))
                target->SetAttribute(toUtf8(child->m_name.trimmed()), toUtf8(child->m_value.Value()));
        } else if (child->m_name.isEmpty() && !child->m_value.isEmpty()) {
            target->LinkEndChild(new TiXmlText(toUtf8(child->m_value.Value())));
        }
    }
    for (const QXMLElement* child : m_children) {
        // A child element whose name is refused is left out together with its whole subtree.
        if (child->IsElement() && isXmlNameRule(child->m_name))
            target->LinkEndChild(child->toTiXmlElement());
    }
}

TiXmlElement* QXMLElement::toTiXmlElement() const
{
    // Trimmed so the written name is the one isXmlNameRule checked.
    auto* element = new TiXmlElement(toUtf8(m_name.trimmed()));
    writeInto(element);
    return element;
}

bool QXMLElement::ExportXmlFile(const QString& path) const
{
    // Only an element with an accepted name can be a document root; an attribute or text node
    // gives false.
    if (!IsElement() || !isXmlNameRule(m_name))
        return false;

    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    document.LinkEndChild(toTiXmlElement());
    const std::string text = printed(document);

    if (!QFileUtil::moveLinkAside(path))
        return false;
    // Written aside and renamed over the old file, so that a failed write
    // never leaves a half-written settings or history file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Settings and history are the user's own: private before a byte is written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write cancels the save, so the file already at path is left as it was.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool QXMLElement::ExportXmlBuffer(QString& out) const
{
    const std::unique_ptr<TiXmlElement> root(toTiXmlElement());
    // The declaration is added as fixed text and CRLF in front of the printed root; unlike the
    // file export the root is not checked, and the result is always true.
    out = QStringLiteral("%1\r\n%2").arg(QLatin1String(kDeclaration), fromUtf8(printed(*root)));
    return true;
}
