#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// A value kept as its text form with a tag saying what it was made from.
// Any value can be read back as any type; the tag only tells the XML layer
// how to write it.
class QNodeValue
{
public:
    enum ValueType {
        VT_NONE = 0,
        VT_INT = 1,
        VT_UINT = 2,
        VT_DOUBLE = 3,
        VT_STRING = 4,
        VT_BOOL = 5,
        VT_POINT = 6,
        VT_SIZE = 7,
        VT_RECT = 8,
        VT_COLOR = 9,
    };

    QNodeValue();
    explicit QNodeValue(ValueType type);
    QNodeValue(int value);
    QNodeValue(long long value);
    QNodeValue(unsigned int value);
    QNodeValue(unsigned long long value);
    QNodeValue(double value);
    QNodeValue(const QString& value);
    QNodeValue(const char* utf8);
    QNodeValue(bool value);
    QNodeValue(const QPoint& value);
    QNodeValue(const QSize& value);
    QNodeValue(const QRect& value);
    QNodeValue(const QColor& value);
    // Without it Qt::red would be taken as the integer it is.
    QNodeValue(Qt::GlobalColor value);
    QNodeValue(const QNodeValue& other) = default;
    QNodeValue& operator=(const QNodeValue& other);
    virtual ~QNodeValue() = default;

    virtual int toInt() const;
    virtual unsigned int toUInt() const;
    virtual qint64 toQInt64() const;
    virtual quint64 toQUInt64() const;
    virtual float toFloat() const;
    virtual double toDouble() const;
    virtual bool toBool() const;
    virtual QString toQString() const;
    virtual QPoint toQPoint() const;
    virtual QSize toQSize() const;
    virtual QRect toQRect() const;
    virtual QColor toQColor() const;
    virtual QString Value() const;
    virtual ValueType Type() const;
    virtual bool isEmpty() const;
    virtual bool isNull() const;
    virtual void setType(ValueType type);

private:
    QString m_text;
    ValueType m_type = VT_NONE;
};
