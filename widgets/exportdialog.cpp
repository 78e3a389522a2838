#include "exportdialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>

namespace {

class SuffixingSaveDialog : public QFileDialog
{
public:
    SuffixingSaveDialog(QWidget *parent, const QString &caption, const QString &filter, const QString &suffix)
        : QFileDialog(parent, caption, QDir::homePath(), filter)
    {
        setOption(DontUseNativeDialog);
        setAcceptMode(AcceptSave);
        setDefaultSuffix(suffix);
    }

    // Qt adds the suffix only to a typed text without any dot, so a path typed
    // through a folder with a dot in its name ("~/my.exports/combo") would
    // stay without one: the file's own name decides. The name is put back
    // with the suffix before Qt's accept, which asks about that name.
    void accept() override
    {
        const QStringList chosen = selectedFiles();
        auto *nameEdit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (chosen.size() == 1 && nameEdit) {
            const QFileInfo file(chosen.constFirst());
            if (!file.isDir() && !file.fileName().contains(QLatin1Char('.')))
                nameEdit->setText(file.filePath() + QLatin1Char('.') + defaultSuffix());
        }
        QFileDialog::accept();
    }
};

}  // namespace

namespace ExportDialog {

QString AskPath(QWidget *parent, const QString &caption, const QString &filter, const QString &suffix)
{
    SuffixingSaveDialog dialog(parent, caption, filter, suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

}  // namespace ExportDialog
