/*
 * Asks for one file path, to open or to write, through a modal QFileDialog. The two public
 * choosers differ only in the modes they hand to AskWith, which takes filters, default suffix and
 * starting path from the question and returns an absolute path, or an empty string when nothing
 * was chosen.
 */
#include "widgets/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include "widgets/ModalDialog.h"

namespace {

QString AskWith(QWidget* parent, const FileQuestion& question, QFileDialog::FileMode mode,
                QFileDialog::AcceptMode accept) {
    QFileDialog dialog(parent);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    // The dialog accepts an existing file without asking, so any overwrite question is up to the
    // caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = NameFilters(question.filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) {
        dialog.selectNameFilter(filters.front());
    }
    QString suffix = question.defaultExtension;
    // "*.yuv" becomes "yuv"; "*.*" becomes "*", which names no extension and so sets no suffix.
    suffix.remove(QLatin1String("*."));
    if (suffix != QLatin1String("*")) {
        dialog.setDefaultSuffix(suffix);
    }
    if (!question.initialPath.isEmpty()) {
        const QFileInfo initial(question.initialPath);
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
}

}  // namespace

QStringList NameFilters(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList filters;
    // Parts come in pairs of name and patterns, and an empty name ends the list:
    // "Video|*.yuv;*.y4m||" gives the one filter "Video (*.yuv *.y4m)". A last name without
    // patterns is left out.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) {
            break;
        }
        // The dialog takes its patterns from the name; the name already shows them.
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        QString name = parts[i].contains('(') ? parts[i] : parts[i] + " (" + patterns + ")";
        // "*.*" means every file where the filters come from; here it would leave out the
        // files without an extension.
        name.replace(QLatin1String("(*.*)"), QLatin1String("(*)"));
        filters << name;
    }
    return filters;
}

QString ChooseExistingFile(QWidget* parent, const FileQuestion& question) {
    return AskWith(parent, question, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
}

QString ChooseFileToWrite(QWidget* parent, const FileQuestion& question) {
    return AskWith(parent, question, QFileDialog::AnyFile, QFileDialog::AcceptSave);
}
