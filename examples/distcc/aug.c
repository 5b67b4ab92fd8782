/*
 * August has 31 days; leap is accepted but has no effect.
 */
#include "months.h"

int days_aug(int leap) {
    (void)leap;
    return 31;
}
