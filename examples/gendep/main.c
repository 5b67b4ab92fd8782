/*
 * Prints one sum and one product: 2 + 3 = 5, 2 * 3 = 6.
 */
#include <stdio.h>

#include "calc.h"

int main(void)
{
    printf("2 + 3 = %ld, 2 * 3 = %ld\n", add(2, 3), times(2, 3));
    return 0;
}
