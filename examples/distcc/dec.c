/*
 * December, the last entry summed by main, has 31 days regardless of leap.
 */
#include "months.h"

int days_dec(int leap) {
    (void)leap;
    return 31;
}
