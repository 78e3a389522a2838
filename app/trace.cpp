/*
 * Defines the trace logging category that trace.h declares for other files.
 */
#include "trace.h"

// Only warning and higher levels are enabled by default; debug lines need a logging rule.
Q_LOGGING_CATEGORY(lcTrace, "vogm.trace", QtWarningMsg)
