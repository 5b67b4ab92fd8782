/*
 * Joins the two library results into one line: "the answer is 42".
 */
#include <stdio.h>

#include "report.h"

int main(void)
{
    printf("the %s is %d\n", word(), number());
    return 0;
}
