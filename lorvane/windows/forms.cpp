/*
 * Keeps the one registry, built with null pointers on first use.
 */
#include "forms.h"

Forms &forms()
{
    static Forms instance;
    return instance;
}
