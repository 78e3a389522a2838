#pragma once
// The program's trace: short words at the steps of a device pass, a pairing
// and the windows' start and close ("Start", "OnlinA", "in2 6", "close", ...).
// Silent unless asked for:
//   QT_LOGGING_RULES="vogm.trace.debug=true" VeltraneOrvandel
// Warnings keep going to standard error whatever the rules say.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTrace)
