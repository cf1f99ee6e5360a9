#include "stopping.h"

Stopping &Stopping::instance()
{
    static Stopping stopping;
    return stopping;
}

void Stopping::request()
{
    m_requested = true;
    Q_EMIT stopRequested();
}
