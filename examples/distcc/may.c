/*
 * May has 31 days, and leap does not change the result.
 */
#include "months.h"

int days_may(int leap) {
    (void)leap;
    return 31;
}
