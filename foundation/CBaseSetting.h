#pragma once

#include <QString>
#include <QVector>

class QNodeValue;
class QXMLElement;

// The type of a bound variable; with SVT_LIST set, a QList of that type.
enum SETTING_VAL_TYPE : quint32 {
    SVT_BOOL = 0,
    SVT_CHAR = 1,
    SVT_SHORT = 2,
    SVT_INT = 3,
    SVT_INT64 = 4,
    SVT_FLOAT = 5,
    SVT_DOUBLE = 6,
    SVT_STRING = 7,
    SVT_POINT = 8,
    SVT_SIZE = 9,
    SVT_RECT = 10,
    SVT_COLOR = 11,
    SVT_LIST = 0x80000000u,
};

constexpr SETTING_VAL_TYPE settingListOf(SETTING_VAL_TYPE elementType)
{
    return static_cast<SETTING_VAL_TYPE>(elementType | SVT_LIST);
}

// Called with the bound QList and the number of entries in the file, so that
// the owner of a structure list can append that many structures before loading.
using SettingStructListCallback = bool (*)(void* list, int count);

struct SETTING_VAL_INFO
{
    QString section;
    QString key;
    void* value = nullptr;
    SETTING_VAL_TYPE type = SVT_BOOL;
    long long offset = 0;
    SettingStructListCallback callback = nullptr;
    // A string the release provides is written only when it differs from this.
    bool hasBuildValue = false;
    QString buildValue;
};

// Ties program variables to section and key elements of an XML file.
// A single value is a key element in its section; a list is one key element
// per item; a structure list (a QList of pointers to structures) is one
// section element per structure, holding one key element per bound member.
class CBaseSetting
{
public:
    CBaseSetting() = default;
    virtual ~CBaseSetting() = default;

    bool Bind(const QString& section, const QString& key, SETTING_VAL_TYPE type, void* value);
    // A string the release provides (an address, an identifier): read like any
    // other, written only when it differs from the build's value, so that a
    // later release can change the value.
    bool BindBuildValue(const QString& section, const QString& key, QString* value, const QString& buildValue);
    bool BindStructList(const QString& section, const QString& key, SETTING_VAL_TYPE type, void* list,
                        long long offset, SettingStructListCallback callback);
    bool Load(const QString& path);
    bool Save(const QString& path);
    QVector<SETTING_VAL_INFO>& getValues();

private:
    static SETTING_VAL_INFO bindingOf(const QString& section, const QString& key, SETTING_VAL_TYPE type, void* value);
    bool addBinding(const SETTING_VAL_INFO& binding);

    void LoadDatas(const SETTING_VAL_INFO& binding, const QXMLElement* root);
    void LoadDatasForBaseList(const SETTING_VAL_INFO& binding, const QXMLElement* root);
    void LoadDatasForStructList(const SETTING_VAL_INFO& binding, const QXMLElement* root);
    void BuildXmlTree(const SETTING_VAL_INFO& binding, QXMLElement* root);
    void BuildXmlTreeForBaseList(const SETTING_VAL_INFO& binding, QXMLElement* root);
    void BuildXmlTreeForStructList(const SETTING_VAL_INFO& binding, QXMLElement* root);

    static bool RemoveSecNodes(const QString& section, QXMLElement* root);
    static bool GetValueFromTextNode(void* value, SETTING_VAL_TYPE type, const QNodeValue& text);
    static QNodeValue toQNodeValue(const void* value, SETTING_VAL_TYPE type);
    static QList<QNodeValue> toQNodeValueList(const void* list, SETTING_VAL_TYPE elementType);
    static bool SetValueToTextNode(QXMLElement* element, const QNodeValue& value);
    static bool appendToList(void* list, SETTING_VAL_TYPE elementType, const QNodeValue& text);

    QVector<SETTING_VAL_INFO> m_values;
};
