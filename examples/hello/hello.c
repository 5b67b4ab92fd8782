/*
 * Prints the greeting through "%s\n", which adds the line end the text lacks.
 */
#include <stdio.h>

#include "greeting.h"

int main(void)
{
    printf("%s\n", greeting());
    return 0;
}
