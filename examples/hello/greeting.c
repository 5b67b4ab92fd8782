/*
 * Supplies the text that hello.c prints, without a trailing newline.
 */
#include "greeting.h"

const char *greeting(void)
{
    /* A string literal lives as long as the program; callers must not free or modify it. */
    return "Hello from a program built by kmake.";
}
