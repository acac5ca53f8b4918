#pragma once

#include <QStringList>
#include <QVariant>

// The horizontal header titles of a model; they answer only the display role.
class QTKHeaderTitles
{
public:
    void set(const QStringList& titles) { m_titles = titles; }
    int count() const { return m_titles.size(); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const
    {
        if (section < 0 || orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_titles.size())
            return QVariant();
        return m_titles.at(section);
    }

private:
    QStringList m_titles;
};
