/*
 * November has 30 days; leap is there for the shared signature.
 */
#include "months.h"

int days_nov(int leap) {
    (void)leap;
    return 30;
}
