/*
 * June has 30 days in common and leap years alike.
 */
#include "months.h"

int days_jun(int leap) {
    (void)leap;
    return 30;
}
