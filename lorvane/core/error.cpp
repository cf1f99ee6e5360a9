#include "error.h"

#include <cstring>

QString systemErrorText(int errnoValue)
{
    return QString::fromLocal8Bit(std::strerror(errnoValue));
}
