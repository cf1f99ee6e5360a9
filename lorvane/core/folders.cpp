#include "folders.h"

Folders &folders()
{
    static Folders instance;
    return instance;
}
