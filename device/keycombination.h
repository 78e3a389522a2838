#pragma once
// Key combinations and media keys as the key record of a button whose
// function is a key (entry {5, 0, 0}), and the names of a record's codes.
//
// A combination text ("Ctrl+Shift+A", "Ctrl+Num+") is split into key names as
// KeyNames::SplitCombination does, each matched to a name with its case
// ignored (the key-combination dialog shows pasted text in upper case). A
// record holds three keys, so a longer text keeps its first three. Key names
// are the names of the vocabulary (keynames.h); what a keyboard layout labels
// a key is the views' business.

#include "keyrecord.h"

#include <QString>
#include <QStringList>
#include <optional>

// The part of a combination text that a record keeps: its first three keys.
QString ComboTextKept(const QString &text);
// The record of a combination text: the presses in order, the releases in
// reverse order, delay 10 each.
KeyRecord ComboTextToKeyRecord(const QString &text);
// Key `name` as key `position` of `keyCount` in `record`: its press is event
// `position`, its release event 2 * keyCount - 1 - position. An unknown name
// keeps the code the record has (0, no key); positions outside the record's
// three keys change nothing.
KeyRecord KeyNameToEvents(const QString &name, int position, int keyCount, KeyRecord record);
// The display name of a stored code (its low byte) within an event kind:
// "Ctrl", "Shift", "Alt", "Win" for modifier bits, keyboard names otherwise;
// the codes that are both a usage and a modifier bit go by the kind.
QString KeyCodeToName(int code, int kind);
// How many keys the caption of a combination record of `count` events names.
int CaptionKeyCount(int count);
// The names of a combination record's keys, from its presses.
QStringList KeyNamesOfRecord(const KeyRecord &keys);

// The consumer usage of the media key whose usage has the low byte `code`,
// none for a code that is no media key's.
std::optional<int> MediaUsageOfCode(int code);
