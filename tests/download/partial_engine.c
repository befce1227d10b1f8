/* An engine library that lacks most entry points, for the binding's missing-name handling. */
#include <stdint.h>

__attribute__((visibility("default"))) int XL_Init(void) {
    return 1;
}

__attribute__((visibility("default"))) int XL_StartTask(void* task) {
    return task != 0;
}
