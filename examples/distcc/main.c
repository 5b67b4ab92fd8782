#include <stdio.h>

#include "months.h"

/* Sums the days of the twelve months, each compiled on its own. */
static int days_in_year(int leap) {
    int (*const month[])(int) = {days_jan, days_feb, days_mar, days_apr, days_may, days_jun,
                                 days_jul, days_aug, days_sep, days_oct, days_nov, days_dec};
    int days = 0;
    for (unsigned i = 0; i < sizeof month / sizeof month[0]; ++i) days += month[i](leap);
    return days;
}

int main(void) {
    printf("a common year has %d days, a leap year %d\n", days_in_year(0), days_in_year(1));
    return 0;
}
