#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// What a file dialog is asked: the path it starts from, the filters in the form
// "Name (*.ext)|*.ext|All files (*.*)|*.*||", and the extension added to a name typed
// without one, such as "*.yuv".
struct FileQuestion {
    QString initialPath;
    QString filter;
    QString defaultExtension;
};

// The question for raw YUV sequences, the files most dialogs ask for.
inline constexpr const char* kYuvFilesFilter =
    "YUV source files (*.yuv)|*.yuv|All files (*.*)|*.*||";
inline constexpr const char* kYuvDefaultExtension = "*.yuv";

// Asks for a file; answers its full path, or an empty text when the user cancelled. The
// windows that ask take one of these, so tests answer in place of the user.
using FileChooser = std::function<QString(QWidget* parent, const FileQuestion& question)>;

// The platform's dialog for an existing file in an existing folder.
QString ChooseExistingFile(QWidget* parent, const FileQuestion& question);
// The platform's dialog for a file to write, which may not exist yet. It asks nothing
// about an existing file: whatever is chosen is replaced by the next run anyway.
QString ChooseFileToWrite(QWidget* parent, const FileQuestion& question);

// The name filters of the dialog for a filter text of the "Name|pattern|...||" form.
QStringList NameFilters(const QString& filter);
