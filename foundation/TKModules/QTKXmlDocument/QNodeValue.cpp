/*
 * Converts each constructed value to its text form at once and parses that text back on each read;
 * the type tag comes from the constructor or setType and no conversion reads it. Points and sizes
 * are written as two comma-separated numbers, rectangles as left,top,width,height, colours by
 * QColor::name and booleans as 1 or 0, which is the form the readers below expect.
 */
#include "QNodeValue.h"

#include <QStringList>

#include <cstdlib>

namespace {

// The text split at every comma, empty parts kept: "3,,4" has three parts.
QStringList commaParts(const QString& text)
{
    return text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

} // namespace

QNodeValue::QNodeValue() = default;

QNodeValue::QNodeValue(ValueType type) : m_type(type) {}

QNodeValue::QNodeValue(int value) : m_text(QString::number(value)), m_type(VT_INT) {}

QNodeValue::QNodeValue(long long value) : m_text(QString::number(value)), m_type(VT_INT) {}

QNodeValue::QNodeValue(unsigned int value) : m_text(QString::number(value)), m_type(VT_UINT) {}

QNodeValue::QNodeValue(unsigned long long value) : m_text(QString::number(value)), m_type(VT_UINT) {}

// Six significant digits: 3.14159265 is kept as "3.14159" and 1234567.0 as "1.23457e+06".
QNodeValue::QNodeValue(double value) : m_text(QString::number(value, 'g', 6)), m_type(VT_DOUBLE) {}

QNodeValue::QNodeValue(const QString& value) : m_text(value), m_type(VT_STRING) {}

QNodeValue::QNodeValue(const char* utf8)
    : m_text(utf8 ? QString::fromUtf8(utf8) : QString()), m_type(VT_STRING)
{
}

QNodeValue::QNodeValue(bool value)
    : m_text(value ? QStringLiteral("1") : QStringLiteral("0")), m_type(VT_BOOL)
{
}

QNodeValue::QNodeValue(const QPoint& value)
    : m_text(QStringLiteral("%1,%2").arg(value.x()).arg(value.y())), m_type(VT_POINT)
{
}

QNodeValue::QNodeValue(const QSize& value)
    : m_text(QStringLiteral("%1,%2").arg(value.width()).arg(value.height())), m_type(VT_SIZE)
{
}

QNodeValue::QNodeValue(const QRect& value)
    : m_text(QStringLiteral("%1,%2,%3,%4")
                 .arg(value.left())
                 .arg(value.top())
                 .arg(value.width())
                 .arg(value.height())),
      m_type(VT_RECT)
{
}

QNodeValue::QNodeValue(const QColor& value) : m_text(value.name()), m_type(VT_COLOR) {}

QNodeValue::QNodeValue(Qt::GlobalColor value) : QNodeValue(QColor(value)) {}

QNodeValue& QNodeValue::operator=(const QNodeValue& other)
{
    m_type = other.Type();
    m_text = other.Value();
    return *this;
}

int QNodeValue::toInt() const
{
    // Read as atoi does: leading digits count, whatever follows is ignored.
    return static_cast<int>(std::strtol(m_text.toUtf8().constData(), nullptr, 10));
}

unsigned int QNodeValue::toUInt() const
{
    return static_cast<unsigned int>(toInt());
}

// Unlike toInt, the whole text must be a number: "12abc" gives 0 here but 12 from toInt.
qint64 QNodeValue::toQInt64() const
{
    return m_text.toLongLong(nullptr, 10);
}

quint64 QNodeValue::toQUInt64() const
{
    return m_text.toULongLong(nullptr, 10);
}

float QNodeValue::toFloat() const
{
    return m_text.toFloat();
}

double QNodeValue::toDouble() const
{
    return m_text.toDouble();
}

// False only for empty text, "0" or any casing of "false"; "no" and "00" read as true.
bool QNodeValue::toBool() const
{
    return !(m_text.isEmpty() || m_text == QLatin1String("0")
             || m_text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

QString QNodeValue::toQString() const
{
    return m_text;
}

// Any count other than two gives the origin: "3,,4" has three parts and gives (0,0), while "3,x"
// gives (3,0) because a part that is not a number reads as 0.
QPoint QNodeValue::toQPoint() const
{
    const QStringList parts = commaParts(m_text);
    if (parts.size() != 2)
        return QPoint(0, 0);
    return QPoint(parts[0].toInt(), parts[1].toInt());
}

QSize QNodeValue::toQSize() const
{
    const QStringList parts = commaParts(m_text);
    // A wrong part count gives the invalid default size of (-1,-1).
    if (parts.size() != 2)
        return QSize();
    return QSize(parts[0].toInt(), parts[1].toInt());
}

QRect QNodeValue::toQRect() const
{
    const QStringList parts = commaParts(m_text);
    // Needs four parts in the order the constructor writes them; any other count gives an empty
    // rect at the origin.
    if (parts.size() != 4)
        return QRect(0, 0, 0, 0);
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

// Text that names no colour leaves the colour invalid.
QColor QNodeValue::toQColor() const
{
    QColor color;
    color.setNamedColor(m_text);
    return color;
}

QString QNodeValue::Value() const
{
    return m_text;
}

QNodeValue::ValueType QNodeValue::Type() const
{
    return m_type;
}

bool QNodeValue::isEmpty() const
{
    return m_text.isEmpty();
}

// Null only when no text was ever set, as after the default or type-only constructor or a null
// char pointer; a value built from "" is empty but not null.
bool QNodeValue::isNull() const
{
    return m_text.isNull();
}

void QNodeValue::setType(ValueType type)
{
    m_type = type;
}
