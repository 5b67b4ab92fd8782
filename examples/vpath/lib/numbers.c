/*
 * Supplies the number that main prints after the word.
 */
#include "report.h"

int number(void)
{
    return 42;
}
