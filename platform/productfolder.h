#pragma once
// The product's title and its per-user base folder, as the application names
// them. The platform layers keep their files below that folder (registry
// store, crash dumps, the journal of whole-file writes) and name the product
// in what they write (autostart entry, dump header, registry key paths). The
// application hands both over at start-up, before the first use of any of them.

#include <QString>

namespace ProductFolder {

// `title` must live as long as the process (a dump written from a signal
// handler reads it). `baseFolder` is asked at every use, so a base folder
// that follows the environment stays current.
void HandOver(const char *title, QString (*baseFolder)());

// The title handed over; qFatal before the hand-over.
const char *Title();

// The base folder as `baseFolder` names it now; qFatal before the hand-over.
QString Base();

}  // namespace ProductFolder
