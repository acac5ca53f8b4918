#pragma once

// Check states of rows and nodes, and how a set of rows sums up.
namespace TK_UI {
enum CheckState {
    Unchecked = 0,
    PartlyChecked = 1,
    Checked = 2,
};

// All rows checked (so also no rows at all): Checked; some: PartlyChecked; none: Unchecked.
// Callers count a partly checked row as checked.
inline int aggregateCheckState(int checkedRows, int rows)
{
    if (checkedRows >= rows)
        return Checked;
    return checkedRows > 0 ? PartlyChecked : Unchecked;
}
}
