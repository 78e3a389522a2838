#pragma once
// The wait popup that covers the time in which a whole settings image travels
// to or from the mouse belongs to the main window, whose device page keeps
// one for every read. The button page opens one for its reset and for an
// import through this hook, which the device page sets when it is built; so
// no page needs the main window's classes.

#include "settingsimport.h"

#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// 1 while the button page's import popup exists; chooses the popup's text
// (tag label_1 instead of label). The button page sets it around the popup.
extern int g_ImportRunning;

namespace SettingsWait {

struct Request {
    enum class Mode {
        AfterReset,  // waits for the pages to show the mouse's settings again
        Import,      // checks importPath and applies it, or says why not
    };
    Mode mode = Mode::AfterReset;
    QString importPath;
    // The file's verdict, given when it was chosen, for the mouse it was
    // chosen for; without one the popup checks importPath when its wait ends.
    std::optional<SettingsImport::Choice> importChoice;
    // The popup is placed over `opener`, moved by `offset` from its centre.
    QWidget *opener = nullptr;
    QPoint offset;
    // Runs once the popup's timer runs, before the popup shows.
    std::function<void()> started;
};

using Runner = std::function<void(const Request &)>;
void SetRunner(Runner runner);

// Runs the popup modally and returns once it has closed; false, with nothing
// run, while no device page has set the runner.
bool Run(const Request &request);

}  // namespace SettingsWait
