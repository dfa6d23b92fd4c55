/*
 * Keeps a tracked person's id and follow flag, signalling only real changes, on a pose built
 * without a QObject parent.
 */
#include "Person.h"

Person::Person()
    : Pose(nullptr)
{
}

int Person::id() const
{
    return m_id;
}

void Person::setId(int id)
{
    if (id == m_id)
        return;
    m_id = id;
    emit idChanged();
}

bool Person::selected() const
{
    return m_selected;
}

void Person::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    emit selectedChanged();
}
