// The log of a CheckedReal build; empty elsewhere.
#include "platform/runtime.h"

#if TAVO_CHECKED_REAL
CheckedRealLog checkedRealLog;
#endif
