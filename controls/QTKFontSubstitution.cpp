/*
 * Replaces any earlier substitutions for each design family with the installed families, so text
 * asking for a design family is drawn in an installed font.
 */
#include "QTKFontSubstitution.h"

#include <QFont>

QStringList QTKFontSubstitution::designFamilies()
{
    return {QStringLiteral("helvetica neue"), QStringLiteral("Tahoma")};
}

QStringList QTKFontSubstitution::installedFamilies()
{
    return {QStringLiteral("Inter"), QStringLiteral("WenQuanYi Micro Hei")};
}

void QTKFontSubstitution::install()
{
    for (const QString& family : designFamilies()) {
        QFont::removeSubstitutions(family);
        QFont::insertSubstitutions(family, installedFamilies());
    }
}
