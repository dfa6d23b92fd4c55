#pragma once

#include <QMap>

/// The row of each id in a list model whose rows are its items in ascending id.
class IdRowIndex
{
public:
    /// The row held for the id; -1, with the warning "Can not find row for id ", when it holds none.
    int rowOf(int id) const;
    /// Rows 0, 1, 2 … for the ids of `items` in ascending order.
    template<typename T>
    void rebuild(const QMap<int, T>& items)
    {
        m_rows.clear();
        int row = 0;
        for (auto it = items.cbegin(); it != items.cend(); ++it)
            m_rows.insert(it.key(), row++);
    }
    void clear() { m_rows.clear(); }
    const QMap<int, int>& rows() const { return m_rows; }

    /// The row an item with this id takes when it is added: the number of ids in `items` not above it.
    template<typename T>
    static int rowWhenAdding(const QMap<int, T>& items, int id)
    {
        int row = 0;
        for (auto it = items.cbegin(); it != items.cend() && it.key() <= id; ++it)
            ++row;
        return row;
    }

private:
    QMap<int, int> m_rows;
};
