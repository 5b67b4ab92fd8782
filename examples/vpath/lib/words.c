/*
 * Supplies the word for main's sentence as a literal, not to be freed.
 */
#include "report.h"

const char *word(void)
{
    return "answer";
}
