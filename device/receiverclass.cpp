/*
 * Maps receiver classes to their place in kClasses, to link types, to record texts and to model
 * keys. It also holds the four product-id lists that SetPidLists stores. PidList, OfPid and
 * IsReceiverPid read those lists, so they see only what the last SetPidLists call stored, and
 * empty lists before any call.
 */
#include "receiverclass.h"

#include <array>

namespace ReceiverClass {

namespace {

// The lists of the classes, in the order of kClasses.
std::array<QStringList, kClassCount> s_pidLists;

}  // namespace

int IndexOf(int receiverClass)
{
    for (int index = 0; index < kClassCount; ++index) {
        if (kClasses[index] == receiverClass)
            return index;
    }
    return -1;
}

int OfLink(int linkType)
{
    switch (linkType) {
    case 0:
        return 1;
    case 4:
        return 2;
    case 1:
        return 4;
    case 5:
        return 8;
    default:
        return 0;
    }
}

int OfText(const QString &classText)
{
    for (const int receiverClass : kClasses) {
        if (classText == QString::number(receiverClass))
            return receiverClass;
    }
    return 0;
}

QString ModelKey(int receiverClass)
{
    switch (receiverClass) {
    case 1:
        return QStringLiteral("DM");
    case 2:
        return QStringLiteral("D2M");
    case 4:
        return QStringLiteral("D4M");
    case 8:
        return QStringLiteral("D8M");
    default:
        return QString();
    }
}

void SetPidLists(const QStringList &oneKHz, const QStringList &twoKHz, const QStringList &fourKHz,
                 const QStringList &eightKHz)
{
    // Stored by position, so oneKHz lands at index 0, matching class 1's place in kClasses; the
    // order of the arguments must follow kClasses.
    s_pidLists = {oneKHz, twoKHz, fourKHz, eightKHz};
}

const QStringList &PidList(int receiverClass)
{
    static const QStringList none;
    const int index = IndexOf(receiverClass);
    // A function-local static empty list gives a no-class caller a reference that outlives the
    // call.
    return index < 0 ? none : s_pidLists[size_t(index)];
}

int OfPid(const QString &pid)
{
    for (const int receiverClass : kClasses) {
        if (PidList(receiverClass).contains(pid))
            return receiverClass;
    }
    return 0;
}

bool IsReceiverPid(const QString &pid)
{
    return OfPid(pid) != 0;
}

}  // namespace ReceiverClass
