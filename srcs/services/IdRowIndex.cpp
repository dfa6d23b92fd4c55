/*
 * Looks up a row without inserting the id, so a miss leaves the index unchanged.
 */
#include "IdRowIndex.h"

#include <QDebug>

int IdRowIndex::rowOf(int id) const
{
    const auto found = m_rows.constFind(id);
    if (found == m_rows.cend()) {
        qWarning().noquote().nospace() << "Can not find row for id " << id;
        return -1;
    }
    return found.value();
}
