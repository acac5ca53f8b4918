/*
 * Ties variables, by address, to section and key elements of an XML file. Each Bind call records a
 * SETTING_VAL_INFO; Load parses the file and hands each binding that has an address to one of
 * three readers (single value, plain list, structure list), and Save builds a new tree with the
 * matching three writers and exports it. Conversion goes through visitSettingType, which picks the
 * C++ type for a SETTING_VAL_TYPE so one generic lambda reads or writes it. A bound address must
 * stay valid and hold the bound type while Load or Save may run.
 */
#include "CBaseSetting.h"

#include "TKModules/QTKXmlDocument/QNodeValue.h"
#include "TKModules/QTKXmlDocument/QXMLElement.h"

#include <QColor>
#include <QDebug>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <limits>
#include <memory>

namespace {

// Name of the root element Save creates; Load reads whatever root the file has and does not check
// it.
const char kRootName[] = "Root_Item";

// Carries a type as an empty value, so a generic lambda recovers it through decltype(tag)::type
// without building a T.
template <typename T>
struct TypeTag
{
    using type = T;
};

// Calls visit with the tag of the C++ type that a setting type stands for;
// false for a type the binder does not know.
template <typename Visitor>
bool visitSettingType(SETTING_VAL_TYPE type, Visitor&& visit)
{
    // A type with SVT_LIST set matches no case and returns false, so list callers strip the flag
    // with elementTypeOf first.
    switch (type) {
    case SVT_BOOL: visit(TypeTag<bool>()); return true;
    case SVT_CHAR: visit(TypeTag<char>()); return true;
    case SVT_SHORT: visit(TypeTag<short>()); return true;
    case SVT_INT: visit(TypeTag<int>()); return true;
    case SVT_INT64: visit(TypeTag<qint64>()); return true;
    case SVT_FLOAT: visit(TypeTag<float>()); return true;
    case SVT_DOUBLE: visit(TypeTag<double>()); return true;
    case SVT_STRING: visit(TypeTag<QString>()); return true;
    case SVT_POINT: visit(TypeTag<QPoint>()); return true;
    case SVT_SIZE: visit(TypeTag<QSize>()); return true;
    case SVT_RECT: visit(TypeTag<QRect>()); return true;
    case SVT_COLOR: visit(TypeTag<QColor>()); return true;
    default: return false;
    }
}

// A file value narrowed into a small integer; one that does not fit is
// reported and stored narrowed all the same, as the variable cannot hold more.
template <typename Small>
Small narrowed(const QNodeValue& text, const char* warning)
{
    const int wide = text.toInt();
    if (wide < std::numeric_limits<Small>::min() || wide > std::numeric_limits<Small>::max())
        qDebug("%s", warning);
    // Example for short: a file value of 40000 exceeds 32767, the warning is logged, and on
    // two's-complement targets the variable gets -25536.
    return static_cast<Small>(wide);
}

template <typename T> T readAs(const QNodeValue& text);
template <> bool readAs<bool>(const QNodeValue& text) { return text.toBool(); }
template <> char readAs<char>(const QNodeValue& text) { return narrowed<char>(text, "Warning: char overflow"); }
template <> short readAs<short>(const QNodeValue& text) { return narrowed<short>(text, "Warning: short overflow"); }
template <> int readAs<int>(const QNodeValue& text) { return text.toInt(); }
template <> qint64 readAs<qint64>(const QNodeValue& text) { return text.toQInt64(); }
template <> float readAs<float>(const QNodeValue& text) { return text.toFloat(); }
template <> double readAs<double>(const QNodeValue& text) { return text.toDouble(); }
template <> QString readAs<QString>(const QNodeValue& text) { return text.toQString(); }
template <> QPoint readAs<QPoint>(const QNodeValue& text) { return text.toQPoint(); }
template <> QSize readAs<QSize>(const QNodeValue& text) { return text.toQSize(); }
template <> QRect readAs<QRect>(const QNodeValue& text) { return text.toQRect(); }
template <> QColor readAs<QColor>(const QNodeValue& text) { return text.toQColor(); }

// Structure lists are bound as a QList of pointers to the structures; every
// QList of pointers shares this layout.
QList<void*>& structuresOf(void* list)
{
    return *static_cast<QList<void*>*>(list);
}

void* memberOf(void* structure, long long offset)
{
    // The offset counts bytes from the start of the structure.
    return static_cast<char*>(structure) + offset;
}

SETTING_VAL_TYPE elementTypeOf(SETTING_VAL_TYPE type)
{
    // Clears only the list flag: settingListOf(SVT_INT), 0x80000003, gives back SVT_INT, 3.
    return static_cast<SETTING_VAL_TYPE>(type & ~SVT_LIST);
}

// The text of a key element: its nameless child.
const QXMLElement* textNodeOf(const QXMLElement* keyElement)
{
    return keyElement ? keyElement->GetChild(QString()) : nullptr;
}

QXMLElement* addKeyElement(QXMLElement* section, const QString& key, const QNodeValue& text)
{
    // The key element carries no value; its text sits in a nameless child, the shape textNodeOf
    // reads back.
    QXMLElement* keyElement = section->AddChild(key, QNodeValue(QNodeValue::VT_NONE));
    keyElement->AddChild(QString(), text);
    return keyElement;
}

QXMLElement* sectionOf(QXMLElement* root, const QString& section)
{
    QXMLElement* element = root->GetChild(section);
    // Reuses an existing section, so every binding that names it writes into one element.
    return element ? element : root->AddChild(section, QNodeValue(QNodeValue::VT_NONE));
}

} // namespace

SETTING_VAL_INFO CBaseSetting::bindingOf(const QString& section, const QString& key, SETTING_VAL_TYPE type,
                                         void* value)
{
    SETTING_VAL_INFO binding;
    binding.section = section;
    binding.key = key;
    binding.value = value;
    binding.type = type;
    return binding;
}

bool CBaseSetting::Bind(const QString& section, const QString& key, SETTING_VAL_TYPE type, void* value)
{
    return addBinding(bindingOf(section, key, type, value));
}

bool CBaseSetting::BindBuildValue(const QString& section, const QString& key, QString* value,
                                  const QString& buildValue)
{
    SETTING_VAL_INFO binding = bindingOf(section, key, SVT_STRING, value);
    binding.hasBuildValue = true;
    binding.buildValue = buildValue;
    return addBinding(binding);
}

bool CBaseSetting::BindStructList(const QString& section, const QString& key, SETTING_VAL_TYPE type, void* list,
                                  long long offset, SettingStructListCallback callback)
{
    // The list flag is set, but Load and Save test callback before the flag, so this binding takes
    // the structure-list paths whenever callback is set.
    SETTING_VAL_INFO binding = bindingOf(section, key, settingListOf(type), list);
    binding.offset = offset;
    binding.callback = callback;
    return addBinding(binding);
}

bool CBaseSetting::addBinding(const SETTING_VAL_INFO& binding)
{
    // Bindings are unique by section and key. A match with no address takes the new address and
    // keeps its other fields; a match with an address refuses, logging "Bind twice" for the same
    // address and "Bind different" for another.
    for (SETTING_VAL_INFO& bound : m_values) {
        if (bound.section != binding.section || bound.key != binding.key)
            continue;
        if (!bound.value) {
            bound.value = binding.value;
            return true;
        }
        qDebug("%s", bound.value == binding.value ? "Bind twice" : "Bind different");
        return false;
    }
    m_values.append(binding);
    return true;
}

QVector<SETTING_VAL_INFO>& CBaseSetting::getValues()
{
    // Returns the live bindings, so edits through it change what Load and Save do; a binding whose
    // address is set to null is skipped by both and refilled by the next Bind of its section and
    // key.
    return m_values;
}

bool CBaseSetting::Load(const QString& path)
{
    if (path.isEmpty())
        return false;
    const std::unique_ptr<QXMLElement> root(QXMLElement::CreateElementByFile(path));
    if (!root)
        return false;
    for (const SETTING_VAL_INFO& binding : qAsConst(m_values)) {
        if (!binding.value)
            continue;
        // callback is tested before SVT_LIST, as structure-list bindings carry both.
        if (binding.callback)
            LoadDatasForStructList(binding, root.get());
        else if (binding.type & SVT_LIST)
            LoadDatasForBaseList(binding, root.get());
        else
            LoadDatas(binding, root.get());
    }
    // True once the file parsed, even if no bound key was found; variables whose keys are absent
    // keep their values.
    return true;
}

bool CBaseSetting::Save(const QString& path)
{
    if (path.isEmpty())
        return false;
    // A new tree is built on every call, so the file ends up holding only bound values; nothing
    // from an older file at this path is carried over.
    const std::unique_ptr<QXMLElement> root(QXMLElement::CreateElementByName(QLatin1String(kRootName)));
    bool structSectionsCleared = false;
    for (const SETTING_VAL_INFO& binding : qAsConst(m_values)) {
        if (!binding.value)
            continue;
        // A build-value string equal to its build value writes nothing, so the next Load leaves
        // that variable as it was before loading.
        if (binding.hasBuildValue && *static_cast<const QString*>(binding.value) == binding.buildValue)
            continue;
        if (binding.callback) {
            // Done once per Save, for the section of the first structure-list binding reached.
            if (!structSectionsCleared) {
                RemoveSecNodes(binding.section, root.get());
                structSectionsCleared = true;
            }
            BuildXmlTreeForStructList(binding, root.get());
        } else if (binding.type & SVT_LIST) {
            BuildXmlTreeForBaseList(binding, root.get());
        } else {
            BuildXmlTree(binding, root.get());
        }
    }
    return root->ExportXmlFile(path);
}

void CBaseSetting::LoadDatas(const SETTING_VAL_INFO& binding, const QXMLElement* root)
{
    const QXMLElement* section = root->GetChild(binding.section);
    const QXMLElement* text = textNodeOf(section ? section->GetChild(binding.key) : nullptr);
    // A missing section, key or text leaves the variable untouched.
    if (text)
        GetValueFromTextNode(binding.value, binding.type, text->GetValue());
}

void CBaseSetting::LoadDatasForBaseList(const SETTING_VAL_INFO& binding, const QXMLElement* root)
{
    const QXMLElement* section = root->GetChild(binding.section);
    if (!section)
        return;
    // Items are appended to whatever the list already holds, in file order; a key element without
    // text adds nothing.
    for (const QXMLElement* keyElement : section->GetChildren(binding.key)) {
        if (const QXMLElement* text = textNodeOf(keyElement))
            appendToList(binding.value, elementTypeOf(binding.type), text->GetValue());
    }
}

void CBaseSetting::LoadDatasForStructList(const SETTING_VAL_INFO& binding, const QXMLElement* root)
{
    const int count = root->GetChildArraySize(binding.section);
    QList<void*>& structures = structuresOf(binding.value);
    // The callback runs only for an empty list, with the count of section elements in the file;
    // its return value is not checked.
    if (structures.isEmpty())
        binding.callback(binding.value, count);
    // Bounded by both counts: a file with 3 sections and a list of 2 structures loads only the
    // first 2.
    for (int i = 0; i < count && i < structures.size(); ++i) {
        const QXMLElement* section = root->GetChildArrayIndexOf(binding.section, i);
        // Section i is the i-th element of that name; if it lacks the key, structure i keeps its
        // member.
        if (const QXMLElement* text = textNodeOf(section->GetChild(binding.key))) {
            GetValueFromTextNode(memberOf(structures[i], binding.offset), elementTypeOf(binding.type),
                                 text->GetValue());
        }
    }
}

void CBaseSetting::BuildXmlTree(const SETTING_VAL_INFO& binding, QXMLElement* root)
{
    const QNodeValue text = toQNodeValue(binding.value, binding.type);
    QXMLElement* section = sectionOf(root, binding.section);
    if (QXMLElement* keyElement = section->GetChild(binding.key))
        SetValueToTextNode(keyElement, text);
    else
        addKeyElement(section, binding.key, text);
}

void CBaseSetting::BuildXmlTreeForBaseList(const SETTING_VAL_INFO& binding, QXMLElement* root)
{
    // Writes one key element per item in list order; sectionOf runs first, so an empty list still
    // leaves a section element.
    const QList<QNodeValue> texts = toQNodeValueList(binding.value, elementTypeOf(binding.type));
    QXMLElement* section = sectionOf(root, binding.section);
    section->RemoveChild(binding.key, false);
    for (const QNodeValue& text : texts)
        addKeyElement(section, binding.key, text);
}

void CBaseSetting::BuildXmlTreeForStructList(const SETTING_VAL_INFO& binding, QXMLElement* root)
{
    const SETTING_VAL_TYPE memberType = elementTypeOf(binding.type);
    // Each structure fills the first section element still lacking this key, or else adds a new
    // one. With members name and age bound on one section and 2 structures, the name binding
    // creates sections 1 and 2, then the age binding puts structure 1's age in section 1 and
    // structure 2's in section 2.
    for (void* structure : qAsConst(structuresOf(binding.value))) {
        const QNodeValue text = toQNodeValue(memberOf(structure, binding.offset), memberType);
        QXMLElement* target = nullptr;
        for (QXMLElement* section : root->GetChildren(binding.section)) {
            if (!section->GetChild(binding.key)) {
                target = section;
                break;
            }
        }
        if (!target)
            target = root->AddChild(binding.section, QNodeValue(QNodeValue::VT_NONE));
        addKeyElement(target, binding.key, text);
    }
}

bool CBaseSetting::RemoveSecNodes(const QString& section, QXMLElement* root)
{
    // False for a null root or an empty section name; otherwise true whatever was removed.
    if (!root || section.isEmpty())
        return false;
    root->RemoveChild(section, false);
    return true;
}

bool CBaseSetting::GetValueFromTextNode(void* value, SETTING_VAL_TYPE type, const QNodeValue& text)
{
    // The lambda writes through value as a T, so the address must hold the type the binding names;
    // an unknown type returns false and writes nothing.
    return visitSettingType(type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        *static_cast<T*>(value) = readAs<T>(text);
    });
}

bool CBaseSetting::appendToList(void* list, SETTING_VAL_TYPE elementType, const QNodeValue& text)
{
    return visitSettingType(elementType, [&](auto tag) {
        using T = typename decltype(tag)::type;
        // The list must be a QList of exactly that element type.
        static_cast<QList<T>*>(list)->append(readAs<T>(text));
    });
}

QNodeValue CBaseSetting::toQNodeValue(const void* value, SETTING_VAL_TYPE type)
{
    // Stays VT_NONE when the type is unknown.
    QNodeValue text(QNodeValue::VT_NONE);
    visitSettingType(type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        text = QNodeValue(*static_cast<const T*>(value));
    });
    return text;
}

QList<QNodeValue> CBaseSetting::toQNodeValueList(const void* list, SETTING_VAL_TYPE elementType)
{
    QList<QNodeValue> texts;
    visitSettingType(elementType, [&](auto tag) {
        using T = typename decltype(tag)::type;
        for (const T& item : *static_cast<const QList<T>*>(list))
            texts.append(QNodeValue(item));
    });
    return texts;
}

bool CBaseSetting::SetValueToTextNode(QXMLElement* element, const QNodeValue& value)
{
    element->RemoveChild(QString(), true);
    element->AddChild(QString(), value);
    return true;
}
