#pragma once

#include "QNodeValue.h"

#include <QList>
#include <QString>
#include <QVector>

class TiXmlElement;

// An XML tree in which attributes and text are children too: a child without
// children, with a name and a typed value is written as an attribute, a child
// without a name as the text of its parent, every other child as an element.
// An element owns its children.
class QXMLElement
{
public:
    QXMLElement(const QString& name = QString(), const QNodeValue& value = QNodeValue());
    explicit QXMLElement(const TiXmlElement* element);
    explicit QXMLElement(const QXMLElement* source);
    virtual ~QXMLElement();

    static QXMLElement* CreateElementByName(const QString& name);
    static QXMLElement* CreateElementByAttribute(const QString& name, const QNodeValue& value);
    static QXMLElement* CreateElementByBuffer(const QString& xml);
    static QXMLElement* CreateElementByFile(const QString& path);
    static void ReleaseElement(QXMLElement* element);

    QString GetName() const;
    bool SetName(const QString& name);
    QNodeValue GetValue() const;
    bool SetValue(const QNodeValue& value);
    bool InitXmlElement(const QString& name, const QNodeValue& value);

    bool IsAttribute() const;
    bool IsElement() const;

    int GetChildCount() const;
    QXMLElement* GetChildAt(int index) const;
    QXMLElement* GetChild(const QString& name) const;
    QList<QXMLElement*> GetChildren(const QString& name) const;
    int GetChildArraySize(const QString& name) const;
    QXMLElement* GetChildArrayIndexOf(const QString& name, int n) const;
    QNodeValue GetChildValue(const QString& name) const;

    bool AddChild(QXMLElement* child, bool copy);
    QXMLElement* AddChild(const QString& name, const QNodeValue& value);
    bool RemoveChild(QXMLElement* child, bool release);
    bool RemoveChild(const QString& name, bool firstOnly);
    virtual bool RemoveChildAt(int index);
    bool Clear();

    virtual bool isXmlNameRule(const QString& name) const;
    virtual bool FindAttribute(const QString& name) const;

    bool ExportXmlFile(const QString& path) const;
    bool ExportXmlBuffer(QString& out) const;

private:
    QXMLElement(const QXMLElement&) = delete;
    QXMLElement& operator=(const QXMLElement&) = delete;

    void writeInto(TiXmlElement* target) const;
    TiXmlElement* toTiXmlElement() const;

    QString m_name;
    QNodeValue m_value;
    QVector<QXMLElement*> m_children;
};
