#pragma once

#include "IBaseChunk.h"

#include <QVariant>

// One entry of a drop-down menu: its text is the chunk's title, its icon path
// the chunk's image; it carries a value and whether it is the chosen one.
class QBaseMenuChunk : public IBaseChunk
{
public:
    QBaseMenuChunk();

    QVariant data() const { return m_data; }
    void setData(const QVariant& data) { m_data = data; }
    bool isSelected() const { return m_selected; }
    void setIsSelected(bool selected) { m_selected = selected; }

private:
    QVariant m_data;
    bool m_selected = false;
};
