/*
 * April has 30 days whatever leap says.
 */
#include "months.h"

int days_apr(int leap) {
    (void)leap;
    /* leap stays in the signature because main calls every month through one pointer type. */
    return 30;
}
