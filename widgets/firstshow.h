#pragma once
#include <functional>

class QWidget;

// Runs `dress` once, when `widget` is first shown, before it is painted (at
// once when it is visible already). For the looks of a part that a page
// builds hidden and may never show: its style sheets and pictures cost
// nothing until it is shown.
namespace FirstShow {
void Dress(QWidget *widget, std::function<void()> dress);
}
